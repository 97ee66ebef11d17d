// The operating-system services that the timestamp, client and synchronisation code call,
// declared under the names and numbers those callers use, as the Windows SDK declares them.
// Implemented on Linux by the files beside this header; the clock, privilege and random calls
// are declared in platform/system_calls.h.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using HANDLE = void*;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}
constexpr BYTE LOBYTE(WORD w) {
    return static_cast<BYTE>(w & 0xFF);
}
constexpr BYTE HIBYTE(WORD w) {
    return static_cast<BYTE>(w >> 8);
}

// ---- Error numbers -------------------------------------------------------------------------

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;

inline constexpr DWORD WSA_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD WSAEINTR = 10004;
inline constexpr DWORD WSAEBADF = 10009;
inline constexpr DWORD WSAEACCES = 10013;
inline constexpr DWORD WSAEFAULT = 10014;
inline constexpr DWORD WSAEINVAL = 10022;
inline constexpr DWORD WSAEMFILE = 10024;
inline constexpr DWORD WSAEWOULDBLOCK = 10035;
inline constexpr DWORD WSAEINPROGRESS = 10036;
inline constexpr DWORD WSAEALREADY = 10037;
inline constexpr DWORD WSAENOTSOCK = 10038;
inline constexpr DWORD WSAEDESTADDRREQ = 10039;
inline constexpr DWORD WSAEMSGSIZE = 10040;
inline constexpr DWORD WSAEPROTOTYPE = 10041;
inline constexpr DWORD WSAENOPROTOOPT = 10042;
inline constexpr DWORD WSAEPROTONOSUPPORT = 10043;
inline constexpr DWORD WSAESOCKTNOSUPPORT = 10044;
inline constexpr DWORD WSAEOPNOTSUPP = 10045;
inline constexpr DWORD WSAEPFNOSUPPORT = 10046;
inline constexpr DWORD WSAEAFNOSUPPORT = 10047;
inline constexpr DWORD WSAEADDRINUSE = 10048;
inline constexpr DWORD WSAEADDRNOTAVAIL = 10049;
inline constexpr DWORD WSAENETDOWN = 10050;
inline constexpr DWORD WSAENETUNREACH = 10051;
inline constexpr DWORD WSAENETRESET = 10052;
inline constexpr DWORD WSAECONNABORTED = 10053;
inline constexpr DWORD WSAECONNRESET = 10054;
inline constexpr DWORD WSAENOBUFS = 10055;
inline constexpr DWORD WSAEISCONN = 10056;
inline constexpr DWORD WSAENOTCONN = 10057;
inline constexpr DWORD WSAESHUTDOWN = 10058;
inline constexpr DWORD WSAETOOMANYREFS = 10059;
inline constexpr DWORD WSAETIMEDOUT = 10060;
inline constexpr DWORD WSAECONNREFUSED = 10061;
inline constexpr DWORD WSAELOOP = 10062;
inline constexpr DWORD WSAENAMETOOLONG = 10063;
inline constexpr DWORD WSAEHOSTDOWN = 10064;
inline constexpr DWORD WSAEHOSTUNREACH = 10065;
inline constexpr DWORD WSAEPROCLIM = 10067;
inline constexpr DWORD WSAEDQUOT = 10069;
inline constexpr DWORD WSAESTALE = 10070;
inline constexpr DWORD WSAVERNOTSUPPORTED = 10092;
inline constexpr DWORD WSANOTINITIALISED = 10093;
inline constexpr DWORD WSASYSCALLFAILURE = 10107;
inline constexpr DWORD WSAHOST_NOT_FOUND = 11001;
inline constexpr DWORD WSATRY_AGAIN = 11002;
inline constexpr DWORD WSANO_RECOVERY = 11003;
inline constexpr DWORD WSANO_DATA = 11004;

// A certificate refused: its chain ends in no trusted root, it names another host, or it is
// outside its validity period (as the SDK's HRESULTs, printed as signed numbers).
inline constexpr DWORD CERT_E_EXPIRED = 0x800B0101;
inline constexpr DWORD CERT_E_UNTRUSTEDROOT = 0x800B0109;
inline constexpr DWORD CERT_E_CN_NO_MATCH = 0x800B010F;

// The calling thread's error number.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Clock ---------------------------------------------------------------------------------

// Broken-down UTC time; wDayOfWeek counts from 0 = Sunday.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// A UTC instant in 100-nanosecond ticks since 1601-01-01 00:00:00, low half first.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// ---- Process token and the system-time privilege ---------------------------------------------

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES*;

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
inline constexpr const wchar_t* SE_SYSTEMTIME_NAME = L"SeSystemtimePrivilege";

// ---- Text ----------------------------------------------------------------------------------

inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Converts to the calling thread's locale encoding (CP_THREAD_ACP is the only code page).
// A character the encoding cannot hold fails with ERROR_NO_UNICODE_TRANSLATION: nothing is
// ever replaced by a default or a look-alike, so no default character may be given, and
// *usedDefaultChar, if asked for, is always FALSE.
// A UTF-8 locale follows Windows' rules for a UTF-8 code page: the flags are 0 or
// WC_ERR_INVALID_CHARS (else ERROR_INVALID_FLAGS), usedDefaultChar must be null (else
// ERROR_INVALID_PARAMETER), and what UTF-8 cannot hold, an unpaired surrogate, becomes U+FFFD
// unless WC_ERR_INVALID_CHARS makes it fail. Other locales take WC_NO_BEST_FIT_CHARS only.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out,
                        int outSize, LPCSTR defaultChar, BOOL* usedDefaultChar);

// ---- Socket library ------------------------------------------------------------------------

// Outside the namespace, where the Windows SDK's macros of the same names stand.
inline constexpr int INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr long FIONBIO = 0x8004667E;

namespace winsock {

using SOCKET = int;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

// Starts the library; returns 0 or the error number. Sockets made before it fail with
// WSANOTINITIALISED.
int WSAStartup(WORD versionRequested, WSADATA* data);

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const sockaddr* address, socklen_t length);
int send(SOCKET s, const char* buffer, int length, int flags);
// A datagram longer than the buffer fills it and fails with WSAEMSGSIZE.
int recv(SOCKET s, char* buffer, int length, int flags);
int closesocket(SOCKET s);

// With FIONBIO and *argument non-zero, calls on the socket no longer wait: a connect then fails
// with WSAEWOULDBLOCK and goes on; select's write set says when it has ended.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
// SO_ERROR at SOL_SOCKET gives the socket's pending error as a Windows socket error number.
int getsockopt(SOCKET s, int level, int name, char* value, socklen_t* length);
int setsockopt(SOCKET s, int level, int name, const char* value, socklen_t length);

// A set of sockets as select takes it: a count and the sockets themselves, so any socket
// number fits.
inline constexpr UINT fdSetCapacity = 64;
struct fd_set {
    UINT fd_count;
    SOCKET fd_array[fdSetCapacity];
};
inline void FdZero(fd_set* set) {
    set->fd_count = 0;
}
void FdSet(SOCKET s, fd_set* set);
bool FdIsSet(SOCKET s, const fd_set* set);

// nfds is ignored. On return each set holds only its ready sockets. Signals do not cut the
// wait short.
int select(int nfds, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, timeval* timeout);

// inet_addr, htons, htonl and ntohl are the C library's own, from <arpa/inet.h>: they mean the
// same here, and glibc makes some of them macros, which no namespace can hold.

// The host's IPv4 addresses, looked up in a thread-safe way; the result lives in storage of
// the calling thread until its next call. nullptr on failure, the reason as the last error.
hostent* gethostbyname(const char* name);

} // namespace winsock
