// The machine's host name and the hardware (MAC) addresses of its network
// adapters. Texts are in the system code page; lists are appended to, in
// adapter order.
#pragma once

#include <list>
#include <string>

// The adapter record of iphlpapi.h (IP_ADAPTER_ADDRESSES, which is this
// structure on every supported Windows), declared by its tag so that the
// includers need not put winsock2.h before windows.h.
struct _IP_ADAPTER_ADDRESSES_LH;

// Six address bytes in adapter order, then two zero bytes.
struct ZDMacAddress {
    unsigned char bytes[8];
};

// The host name (else the computer name); false, out unchanged, when neither can be had.
bool GetHostName(std::string& out);

// The first adapter's address; out (may be NULL) is cleared, then its first six bytes set.
bool GetFirstMacAddress(ZDMacAddress* out);
// "00:1A:2B:3C:4D:5E", or the upper-case pairs joined by the separator.
// kept: no caller in this program
bool FormatFirstMacAddress(std::string& out, const char* separator);
// The addresses of the IPv4 adapters, up to the first all-zero address.
bool ListMacAddresses(std::list<ZDMacAddress>& out);
// One text per address: "001a2b3c4d5e", or the upper-case pairs joined by the separator.
// kept: no caller in this program
bool FormatMacAddressList(std::list<std::string>& out, const char* separator);

// The text of six address bytes. With a separator: upper-case pairs joined by
// it. Without: colon-joined upper-case pairs (colonDefault) or plain
// lower-case digits.
std::string FormatMacBytes(const unsigned char* bytes, const char* separator, bool colonDefault);
// Appends the records of an adapter-address chain, ending at the first
// all-zero address.
void AppendMacRecords(const _IP_ADAPTER_ADDRESSES_LH* first, std::list<ZDMacAddress>& out);
