#include "tools/query_report.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace {

const char* Meaning(sys::Error error) {
    switch (error) {
    case err::connectionReset: return "no SNTP server on that host";
    case err::hostNotFound: return "host not found";
    case err::tryAgain: return "name lookup failed for now, try again";
    case err::noData: return "the host has no IPv4 or IPv6 address";
    case err::networkUnreachable: return "network unreachable";
    case err::hostUnreachable: return "host unreachable";
    case replyRefusedError: return "the reply was not a valid answer";
    case err::noUnicodeTranslation: return "the name cannot be written in this locale";
    case err::connectionRefused: return "nothing takes key exchanges on that port";
    // HRESULTs, negative on Windows, where they are signed.
    case err::certUntrustedRoot: return "the server's certificate is not trusted";
    case err::certNameMismatch: return "the server's certificate names another host";
    case err::certExpired:
        return "the server's certificate is expired or not yet valid, or this clock is far off";
    case err::modNotFound: return "the TLS module is missing or may have been changed";
    default: return nullptr;
    }
}

// What did not answer in time, for a failure whose time ran out; nullptr for any other.
const char* Late(sys::Error error, Awaited awaited) {
    switch (awaited) {
    case Awaited::NameServer: return "the name server did not answer";
    case Awaited::KeyExchange: return "the key exchange did not end";
    case Awaited::Reply: return "no reply";
    case Awaited::Nothing: break;
    }
    return error == err::timedOut ? "no reply" : nullptr;
}

// A JSON string in ASCII alone, whatever the locale's encoding: every other character as \u
// escapes, those beyond the first plane as a surrogate pair.
std::string JsonString(const std::wstring& text) {
    std::string json = "\"";
    char escape[16];
    for (const wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code == '"' || code == '\\') {
            json += '\\';
            json += char(code);
        } else if (code >= 0x20 && code < 0x7f) {
            json += char(code);
        } else if (code < 0x10000) {
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
            json += escape;
        } else {
            const std::uint32_t v = code - 0x10000;
            std::snprintf(escape, sizeof escape, "\\u%04x\\u%04x", unsigned(0xd800 + (v >> 10)),
                          unsigned(0xdc00 + (v & 0x3ff)));
            json += escape;
        }
    }
    return json + '"';
}

// The transmit time read as the clock would take it (past 2036 a wrapped count is era 1). The
// calendar record rounds to the millisecond, so it gets the whole seconds alone.
std::string IsoUtc(CSNTPTimestamp t) {
    const sys::SystemTime s = CSNTPTimestamp(t.Seconds(), 0).ToSystemTimeForClock();
    const auto micro = unsigned((std::uint64_t(t.Fraction()) * 1000000u) >> 32);
    char text[64]; // room for the widest value of every field
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%06uZ", unsigned(s.wYear),
                  unsigned(s.wMonth), unsigned(s.wDay), unsigned(s.wHour), unsigned(s.wMinute),
                  unsigned(s.wSecond), micro);
    return text;
}

// Each sample in order: what it measured, or why it failed.
std::string SamplesJson(const std::vector<Sample>& samples) {
    std::string json = "[";
    for (const Sample& s : samples) {
        char item[200];
        const SNTPResponse& r = s.response;
        if (s.answered)
            std::snprintf(item, sizeof item,
                          "{\"address\":\"%s\",\"offset\":%.6f,\"delay\":%.6f,"
                          "\"server_time\":\"%s\"}",
                          sys::AddressText(r.serverAddress).c_str(), r.localClockOffset,
                          r.roundTripDelay, IsoUtc(r.transmitTime).c_str());
        else
            std::snprintf(item, sizeof item, "{\"error\":%d}", static_cast<int>(s.error));
        if (json.size() > 1)
            json += ',';
        json += item;
    }
    return json + "]";
}

} // namespace

std::string LocaleText(const std::wstring& text) {
    std::string narrow;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const wchar_t c : text) {
        const std::size_t n = std::wcrtomb(bytes, c, &state);
        if (n == std::size_t(-1)) {
            narrow += '?';
            state = {};
        } else {
            narrow.append(bytes, n);
        }
    }
    return narrow;
}

std::string PrintedName(const std::wstring& name) {
    std::wstring printed;
    for (const wchar_t c : name) {
        const auto code = static_cast<std::uint32_t>(c);
        if (c == L'\\') {
            printed += L"\\\\";
        } else if (c == L'\n') {
            printed += L"\\n";
        } else if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
            printed += L'\\';
            for (const int shift : {6, 3, 0})
                printed += wchar_t(L'0' + (code >> shift & 7));
        } else {
            printed += c;
        }
    }
    return LocaleText(printed);
}

std::string QueryReport(const std::wstring& server, const SNTPResponse& r, bool keptByService,
                        const std::string* certificate, const std::vector<Sample>* samples,
                        int witnesses) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "stratum %d\nleap %d\noffset %+.6f\ndelay %.6f\nclock_kept_by_service %s\n",
                  r.stratum, r.leapIndicator, r.localClockOffset, r.roundTripDelay,
                  keptByService ? "yes" : "no");
    std::string report = "server " + PrintedName(server) + "\n" + text;
    if (certificate != nullptr)
        report += "authenticated yes\ncertificate " + *certificate + "\n";
    if (witnesses > 0)
        report += "witnesses " + std::to_string(witnesses) + "\n";
    if (samples != nullptr) {
        const auto answered = std::count_if(samples->begin(), samples->end(),
                                            [](const Sample& s) { return s.answered; });
        report += "samples " + std::to_string(answered) + " of " + std::to_string(samples->size()) +
                  " answered\n";
    }
    return report;
}

std::string QueryJson(const std::wstring& server, const SNTPResponse& r, bool keptByService,
                      const std::string* certificate, const std::vector<Sample>* samples,
                      int witnesses) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "\"stratum\":%d,\"leap\":%d,\"offset\":%.6f,\"delay\":%.6f", r.stratum,
                  r.leapIndicator, r.localClockOffset, r.roundTripDelay);
    return "{\"server\":" + JsonString(server) + ",\"address\":\"" +
           sys::AddressText(r.serverAddress) + "\"," + numbers + ",\"server_time\":\"" +
           IsoUtc(r.transmitTime) +
           "\",\"clock_kept_by_service\":" + (keptByService ? "true" : "false") +
           (certificate == nullptr
                ? std::string()
                : ",\"authenticated\":true,\"certificate\":" +
                      JsonString(std::wstring(certificate->begin(), certificate->end()))) +
           (witnesses > 0 ? ",\"witnesses\":" + std::to_string(witnesses) : std::string()) +
           (samples == nullptr ? std::string() : ",\"samples\":" + SamplesJson(*samples)) + "}\n";
}

std::string FailureWords(sys::Error error, std::uint32_t timeoutMs, Awaited awaited) {
    const char* late = Late(error, awaited);
    if (late == nullptr) {
        const char* meaning = Meaning(error);
        return meaning != nullptr ? meaning : "";
    }
    char timeout[80];
    std::snprintf(timeout, sizeof timeout, "%s within %g second%s", late, timeoutMs / 1000.0,
                  timeoutMs == 1000 ? "" : "s");
    return timeout;
}

std::string QueryFailure(const std::wstring& server, sys::Error error, std::uint32_t timeoutMs,
                         Awaited awaited) {
    const std::string words = FailureWords(error, timeoutMs, awaited);
    char text[512];
    std::snprintf(text, sizeof text, " failed with error %d%s%s%s.\n", static_cast<int>(error),
                  words.empty() ? "" : " (", words.c_str(), words.empty() ? "" : ")");
    return "Query of " + PrintedName(server) + text;
}

std::string FailureJson(const std::wstring& server, sys::Error error, std::uint32_t timeoutMs,
                        Awaited awaited) {
    // The sentence above, its name as given rather than as this locale prints it.
    const std::string words = FailureWords(error, timeoutMs, awaited);
    const std::string number = std::to_string(static_cast<int>(error));
    const std::string tail =
        " failed with error " + number + (words.empty() ? "" : " (" + words + ")") + ".";
    return "{\"error\":" + number + ",\"message\":" +
           JsonString(L"Query of " + server + std::wstring(tail.begin(), tail.end())) + "}\n";
}
