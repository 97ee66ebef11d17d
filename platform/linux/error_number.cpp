/*
 * Translates the failures of Linux socket calls and of getaddrinfo through two switch tables. Both
 * read nothing but their arguments, so the caller has to hand over errno before another call
 * changes it. Success must be sorted out first: an errno of 0 would fall to the default and come
 * out as 10107.
 */
#include "error_number.h"

#include <cerrno>
#include <netdb.h>

// The socket errors by Winsock's numbers (WSAE...: 10000 and up).
sys::Error ErrorFromErrno(int error) {
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10038; // not a socket
    case EPERM:
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    // EWOULDBLOCK is the same number as EAGAIN on Linux, so this case covers both; a second label
    // would not compile.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return err::messageSize;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return err::networkUnreachable;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return err::connectionReset;
    // Both shortages share one number here, while a lookup's EAI_MEMORY gets err::notEnoughMemory
    // below.
    case ENOMEM:
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN:
    case EPIPE: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return err::timedOut;
    case ECONNREFUSED: return err::connectionRefused;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return err::hostUnreachable;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    default: return 10107; // a system call failed
    }
}

sys::Error ErrorFromLookup(int result, int error) {
    switch (result) {
    case EAI_NONAME: return err::hostNotFound;
    case EAI_AGAIN: return err::tryAgain;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return err::noData;
    case EAI_MEMORY: return err::notEnoughMemory;
    // Only here does the second argument count: EAI_SYSTEM with EMFILE gives 10024.
    case EAI_SYSTEM: return ErrorFromErrno(error);
    default: return 11003; // no recovery
    }
}
