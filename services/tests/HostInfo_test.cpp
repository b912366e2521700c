/*
 * Tests the MAC address and host name helpers. They format six address bytes with a separator and
 * letter case, copy adapter physical addresses from an IP_ADAPTER_ADDRESSES chain into eight-byte
 * ZDMacAddress records, and query the live host name and adapters. AdapterChain builds a linked
 * chain inside one vector, so AppendMacRecords can walk Next pointers without the system's adapter
 * list, and Hex prints every record byte so any zero padding shows.
 */
#include "services/HostInfo.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <gtest/gtest.h>
#include <string.h>

#include <list>
#include <string>
#include <vector>

namespace {

const unsigned char kAddress[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// A chain of adapters with the given physical addresses (length, bytes).
struct AdapterChain {
    // Next points into the vector's own storage, so the vector is sized once here and never
    // resized.
    explicit AdapterChain(const std::vector<std::vector<unsigned char>>& addresses) : adapters(addresses.size()) {
        for (size_t i = 0; i < addresses.size(); i++) {
            IP_ADAPTER_ADDRESSES& a = adapters[i];
            memset(&a, 0, sizeof a);
            a.PhysicalAddressLength = (ULONG)addresses[i].size();
            // The callers pass at most eight bytes, the size of PhysicalAddress.
            memcpy(a.PhysicalAddress, addresses[i].data(), addresses[i].size());
            a.Next = i + 1 < addresses.size() ? &adapters[i + 1] : nullptr;
        }
    }
    // An empty chain gives null, the same start that AppendMacRecords is also tested with.
    const IP_ADAPTER_ADDRESSES* First() const { return adapters.empty() ? nullptr : &adapters[0]; }

    std::vector<IP_ADAPTER_ADDRESSES> adapters;
};

std::string Hex(const ZDMacAddress& record) {
    std::string text;
    char pair[4];
    for (unsigned char b : record.bytes) {
        snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

}  // namespace

TEST(HostInfo, MacTexts) {
    EXPECT_EQ("00:1A:2B:3C:4D:5E", FormatMacBytes(kAddress, nullptr, true));
    EXPECT_EQ("00-1A-2B-3C-4D-5E", FormatMacBytes(kAddress, "-", true));
    // The flag matters only with a null separator: false gives bare lowercase digits, while an
    // explicit separator keeps uppercase either way.
    EXPECT_EQ("001a2b3c4d5e", FormatMacBytes(kAddress, nullptr, false));
    EXPECT_EQ("00-1A-2B-3C-4D-5E", FormatMacBytes(kAddress, "-", false));
    // A separator too long for 31 characters is written whole all the same.
    EXPECT_EQ("00<-->1A<-->2B<-->3C<-->4D<-->5E", FormatMacBytes(kAddress, "<-->", true));
}

TEST(HostInfo, AdapterRecordsEndAtTheFirstZeroAddress) {
    // Copying stops at the third adapter, whose address is all zero, so the fourth is never
    // reached.
    AdapterChain chain({{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x77, 0x88},  // 8 bytes: six are kept
                        {0xAA, 0xBB, 0xCC, 0xDD},                          // 4 bytes: zero filled
                        {0, 0, 0, 0, 0, 0},
                        {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}});
    std::list<ZDMacAddress> records;
    // A record already in the list shows that appending keeps existing entries and adds after
    // them.
    ZDMacAddress earlier = {{9, 9, 9, 9, 9, 9, 0, 0}};
    records.push_back(earlier);
    AppendMacRecords(chain.First(), records);
    ASSERT_EQ(3u, records.size());
    auto it = records.begin();
    EXPECT_EQ("0909090909090000", Hex(*it++));
    // Only six of the eight bytes are kept, and the record's last two bytes print as zero.
    EXPECT_EQ("001a2b3c4d5e0000", Hex(*it++));
    EXPECT_EQ("aabbccdd00000000", Hex(*it++));

    // A null chain appends nothing.
    AppendMacRecords(nullptr, records);
    EXPECT_EQ(3u, records.size());
}

TEST(HostInfo, LiveHostAndAdapters) {
    // The marker shows that the call overwrote the string.
    std::string host = "unchanged";
    ASSERT_TRUE(GetHostName(host));
    EXPECT_FALSE(host.empty());
    EXPECT_NE("unchanged", host);
    // Winsock is balanced: a caller's own session outlives the call, and once
    // the caller has cleaned up, none is left behind.
    WSADATA data;
    // The test's own WSAStartup raises Winsock's count, so GetHostName must end its own session
    // without closing this one, or the socket below would fail.
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    std::string again;
    EXPECT_TRUE(GetHostName(again));
    EXPECT_EQ(host, again);
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    EXPECT_NE(INVALID_SOCKET, probe);
    if (probe != INVALID_SOCKET)
        closesocket(probe);
    WSACleanup();
    probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // After the one matching cleanup, socket fails with WSANOTINITIALISED, which shows that
    // GetHostName left no session open.
    EXPECT_EQ(INVALID_SOCKET, probe);
    EXPECT_EQ(WSANOTINITIALISED, WSAGetLastError());
    if (probe != INVALID_SOCKET)
        closesocket(probe);

    // The adapters depend on the machine: the calls must only not fail oddly.
    std::list<ZDMacAddress> records;
    if (ListMacAddresses(records)) {
        std::list<std::string> texts;
        EXPECT_TRUE(FormatMacAddressList(texts, ":"));
        for (const std::string& text : texts)
            EXPECT_EQ(17u, text.size()) << text;
    }
    ZDMacAddress first;
    if (GetFirstMacAddress(&first)) {
        // The record holds eight bytes, and the test expects the two beyond the address to be
        // zero.
        EXPECT_EQ(0, first.bytes[6]);
        EXPECT_EQ(0, first.bytes[7]);
        std::string text;
        EXPECT_TRUE(FormatFirstMacAddress(text, nullptr));
        EXPECT_EQ(17u, text.size());
    }
    // Whenever an address can be found, the call must also succeed with a null pointer.
    EXPECT_TRUE(GetFirstMacAddress(nullptr) || !GetFirstMacAddress(&first));
}
