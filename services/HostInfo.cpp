/*
 * Reads the host name and the hardware addresses of network adapters through Winsock and the IP
 * Helper API, and formats them as text. GetHostName falls back to the computer name. The first
 * address comes from GetAdaptersInfo, and the list comes from GetAdaptersAddresses limited to IPv4
 * adapters. Each buffer is sized by a query, read into, and then freed before return.
 */
#include "services/HostInfo.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <string.h>

#include <type_traits>

#include "core/CStringUtil.h"
#include "core/StringUtil.h"

// The header declares the record only by its tag; this check stops the build if iphlpapi.h's
// IP_ADAPTER_ADDRESSES names a different type.
static_assert(std::is_same_v<IP_ADAPTER_ADDRESSES, _IP_ADAPTER_ADDRESSES_LH>, "the header's adapter record");

namespace {

const unsigned char kZeroAddress[6] = {0, 0, 0, 0, 0, 0};

// Winsock for the rest of the scope; cleaned up once when the start worked.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        // Version 2.2 is requested; started records success, so the destructor calls WSACleanup
        // only after a successful WSAStartup.
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (started)
            WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool started;
};

bool ComputerName(std::string& out) {
    wchar_t name[4096] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!GetComputerNameW(name, &size))
        return false;
    char* text = WideToAnsiCString(name);
    if (!text)
        return false;
    out = text;
    FreeCString(&text);
    return true;
}

}  // namespace

bool GetHostName(std::string& out) {
    WinsockSession winsock;
    if (winsock.started) {
        char name[2048] = {};
        // The buffer is zeroed and one byte less is offered, so the name stays terminated even
        // when it fills the space.
        if (gethostname(name, sizeof name - 1) == 0) {
            out = name;
            return true;
        }
    }
    return ComputerName(out);
}

bool GetFirstMacAddress(ZDMacAddress* out) {
    ULONG size = 0;
    // The first call has no buffer and only reports the needed size; ERROR_BUFFER_OVERFLOW is the
    // expected answer, and any other failure or a zero size ends here.
    DWORD result = GetAdaptersInfo(nullptr, &size);
    if ((result != ERROR_SUCCESS && result != ERROR_BUFFER_OVERFLOW) || size == 0)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!block)
        return false;
    IP_ADAPTER_INFO* adapters = (IP_ADAPTER_INFO*)block;
    bool found = GetAdaptersInfo(adapters, &size) == ERROR_SUCCESS;
    if (found && out) {
        memset(out->bytes, 0, sizeof out->bytes);
        // Only the first adapter in the chain is read; bytes 6 and 7 stay zero from the memset.
        memcpy(out->bytes, adapters->Address, 6);
    }
    GlobalFree(block);
    return found;
}

bool FormatFirstMacAddress(std::string& out, const char* separator) {
    ZDMacAddress address;
    if (!GetFirstMacAddress(&address))
        return false;
    out = FormatMacBytes(address.bytes, separator, true);
    return true;
}

bool ListMacAddresses(std::list<ZDMacAddress>& out) {
    const ULONG flags = GAA_FLAG_INCLUDE_PREFIX;
    ULONG size = sizeof(IP_ADAPTER_ADDRESSES);
    HANDLE heap = GetProcessHeap();
    IP_ADAPTER_ADDRESSES* adapters = nullptr;
    // The list may grow between the size query and the read: ask again.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // At most four reads are made; each overflow leaves the needed size in size for the next
    // allocation, and an overflow on the fourth read is returned as failure.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; attempt++) {
        if (adapters)
            HeapFree(heap, 0, adapters);
        adapters = (IP_ADAPTER_ADDRESSES*)HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
        if (!adapters)
            return false;
        result = GetAdaptersAddresses(AF_INET, flags, nullptr, adapters, &size);
    }
    if (result == ERROR_SUCCESS)
        AppendMacRecords(adapters, out);
    // No adapters at all is an empty list.
    bool listed = result == ERROR_SUCCESS || result == ERROR_NO_DATA;
    HeapFree(heap, 0, adapters);
    return listed;
}

bool FormatMacAddressList(std::list<std::string>& out, const char* separator) {
    std::list<ZDMacAddress> addresses;
    if (!ListMacAddresses(addresses))
        return false;
    for (const ZDMacAddress& address : addresses)
        out.push_back(FormatMacBytes(address.bytes, separator, false));
    return true;
}

std::string FormatMacBytes(const unsigned char* bytes, const char* separator, bool colonDefault) {
    const unsigned char* b = bytes;
    if (separator) {
        const char* s = separator;
        // Each pair is two upper-case hex digits; bytes 00 1A 2B 3C 4D 5E with separator "-" give
        // "00-1A-2B-3C-4D-5E".
        return FormatString("%02X%s%02X%s%02X%s%02X%s%02X%s%02X", b[0], s, b[1], s, b[2], s, b[3], s, b[4], s, b[5]);
    }
    if (colonDefault)
        return FormatString("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return FormatString("%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

void AppendMacRecords(const IP_ADAPTER_ADDRESSES* first, std::list<ZDMacAddress>& out) {
    for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter; adapter = adapter->Next) {
        unsigned char address[6] = {};
        ULONG length = adapter->PhysicalAddressLength;
        // Addresses shorter than six bytes are padded with zeros, and longer ones are cut to six.
        memcpy(address, adapter->PhysicalAddress, length < 6 ? length : 6);
        if (memcmp(address, kZeroAddress, 6) == 0)
            break;
        ZDMacAddress record = {};
        memcpy(record.bytes, address, 6);
        out.push_back(record);
    }
}
