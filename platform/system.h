// The seam between the program and the system: the few verbs the protocol, the synchronisation
// and the key exchange need, in the program's own terms. platform/linux/ and platform/win32/
// implement them, picked at build time. The clock, the right to set it, the random source, a
// datagram's arrival and the trust in certificates are linked apart (platform/<system>/'s
// CMakeLists.txt), so that unit tests can link tests/fakes instead: those script the calls and
// can never move the machine's clock.
#pragma once

#include "platform/ip_address.h"
#include "platform/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sys {

// ---- The clock --------------------------------------------------------------------------------

// A UTC instant in 100 ns ticks since 1601-01-01 00:00:00, the finest the clocks are read to.
using Ticks = std::uint64_t;

// The calendar record of a UTC instant: year, month (1 to 12), day of week (0 = Sunday), day of
// month, hour, minute, second and milliseconds, in this order.
struct SystemTime {
    std::uint16_t wYear;
    std::uint16_t wMonth;
    std::uint16_t wDayOfWeek;
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

// Reads the real-time clock in UTC as precisely as the system keeps it.
Ticks ReadClock();

// Raises the right to set the clock, sets it to the record (UTC; the day of week is ignored),
// and lowers the right again on every path on which raising it was tried. Done only when the
// clock now shows that time; otherwise it is unchanged: err::privilegeNotHeld without the
// right, err::invalidParameter for a field out of range.
Result SetClock(const SystemTime& utc);

// Switches the right to set the clock off, so that it is on only inside SetClock. Every program
// calls this first thing.
void LowerClockRight();

// Gives every right up for good, for the runs that never set the clock: no capability, none to
// gain; started as root, the process first becomes the service user (below).
void DropClockRight();

// Sets this process's clock to its own reading moved by the offset (seconds to add): what the
// holder of the right does with an offset measured elsewhere.
using MoveBy = Result (*)(double offset);

// Who a program started as root runs as once it has split: chronex-sync as the service user
// (_chronex, or nobody where there is none), the dialog as the user who asked for it (PKEXEC_UID,
// SUDO_UID), never as root.
enum class Asker { command, dialog };

// Holds the right to set the clock apart from all that reads the network, before any of it
// starts. On Linux a process that holds the right (root, or CAP_SYS_TIME permitted) splits in
// two: a clock keeper holds CAP_SYS_TIME alone, as the service user, and moves the clock by the
// offsets its partner sends, by move, from its own reading; the partner, which runs the rest of
// the program and returns from here, gives up every capability, may gain none, and is refused
// the calls that set the clock or capabilities. The keeper ends when its partner does, with the
// partner's status, so that a caller sees one program. The dialog without the right is left as
// it is: it asks for a keeper through pkexec when it first moves the clock (MoveClock). A command
// without it splits all the same, and its keeper has no right to use. On Windows it changes
// nothing.
void KeepClockRightApart(MoveBy move, Asker asker);

// Moves the clock by the offset measured: in the keeper where the right is held apart (which
// reads its own clock), here by move otherwise. Done when the clock was set; otherwise the
// reason, err::privilegeNotHeld where no keeper could be had.
Result MoveClock(double offset, MoveBy move);

// A file that this process reads after it has given root up (KeepClockRightApart,
// DropClockRight), such as a file of certificates that its caller names: on Linux, where the
// process is root, the file's bytes read now into a memory file, and the path of that
// (/proc/self/fd/N), so that the unprivileged user it becomes still reads what root was told
// to read; elsewhere, or where the file cannot be read now, the path as it is. problem: why root
// could not read it (the system's own words), empty where it could or nothing was read.
std::string KeepReadable(const std::string& path, std::string& problem);

// ---- Exchanges apart from the right ----------------------------------------------------------

// The part of a synchronisation that reads the network, from a request to an answer, each of a
// size that the caller and the call agree on. The call fills the answer whole, whatever the
// request holds.
using ApartCall = void (*)(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer);

// Runs the call where the right to set the clock is not held. On Linux that is this process,
// which KeepClockRightApart has confined already: the call runs here. On Windows it is a child
// under a restricted token, chronex-sync.exe from this program's own folder started with
// apartOption, kept for this process's later calls and ended with it, which serves the same
// call (ServeApart). Done with the answer whole; otherwise the reason: err::timedOut when it did
// not come within timeLimitMs, err::invalidData when the child ended or answered out of turn,
// or the number of a system call that failed. A child that failed is ended, and the next call
// starts another.
Result RunApart(ApartCall call, std::span<const std::uint8_t> request,
                std::span<std::uint8_t> answer, std::uint32_t timeLimitMs);

// The child's side of RunApart: reads requests of requestSize bytes from standard input until it
// ends, and writes each one's answer of answerSize bytes by the call to standard output. False
// when the input ended within a request, or an answer could not be written.
bool ServeApart(ApartCall call, std::size_t requestSize, std::size_t answerSize);

// The option that makes chronex-sync that child.
inline constexpr char apartOption[] = "--exchange-apart";

// ---- Random bits ------------------------------------------------------------------------------

// Fills the buffer from the system's random source, which cannot be predicted from outside.
// err::genFailure when it fails; the buffer is then not to be used.
Result FillRandom(void* buffer, std::size_t size);

// ---- The network ------------------------------------------------------------------------------

// The moment by which a whole exchange must have ended, lookups included.
using Deadline = std::chrono::steady_clock::time_point;

// An open socket of the system's.
using Socket = std::intptr_t;
inline constexpr Socket noSocket = -1;

enum class NetworkStart { started, failed, otherVersion };

// Starts the socket library, version 2.2, before the first socket. Once per process. On Linux,
// where no library is started, it makes a write to a closed connection fail (EPIPE) rather than
// end the process (SIGPIPE).
NetworkStart StartNetwork();

// The host's addresses as the system's resolver finds them: the first IPv4 address it gives,
// then the first IPv6 one, each where there is one; a dotted IPv4 address is taken as it is.
// The name reaches the resolver in the locale's encoding; a character that encoding lacks fails
// with err::noUnicodeTranslation, for no look-alike may name another host.
Result LookUpHost(const std::wstring& host, std::vector<IpAddress>& addresses);

// A dotted IPv4 address as the system's own inet_addr reads one; false for any other text.
bool ReadDottedIPv4(const std::wstring& host, IpAddress& address);

// A UDP socket connected to the address and port. A datagram's arrival is noted for
// ReceiveWithArrival.
Result OpenUdp(const IpAddress& address, std::uint16_t port, Socket& socket);

// A TCP connection to the address and port that waits no longer than the deadline
// (err::timedOut then). The socket is left non-blocking, with Nagle's algorithm off.
Result ConnectTcp(const IpAddress& address, std::uint16_t port, Deadline deadline, Socket& socket);

void CloseSocket(Socket socket);

// Sends the bytes as one datagram (or onto the stream).
Result Send(Socket socket, std::span<const std::uint8_t> bytes);

// Waits until the socket can be read (write: written) or the deadline passes (false then). A
// socket with an error pending counts as ready: the next call reports it.
bool WaitReady(Socket socket, bool write, Deadline deadline);

// Takes one datagram into the buffer; a longer one fills it. received: the bytes taken. A
// datagram that met a closed port fails with err::connectionReset.
Result Receive(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received);

// Receive, and when the datagram came, by ReadClock's clock: the kernel's note where the system
// keeps one, else the clock read just before the datagram is taken.
Result ReceiveWithArrival(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received,
                          Ticks& arrival);

// ---- Trust ------------------------------------------------------------------------------------

// A file of PEM certificates that the dialog's key exchanges trust besides the system's store:
// none in the shipped programs, so that no outside input widens what they trust. Tests name
// their own CA here.
std::string ExtraTrustFile();

// The servers of authenticated time asked, in this order, to witness a server's time when this
// clock is too far off for its certificate: the public ones of the dialog's list in the shipped
// programs. Tests name their own.
std::vector<std::wstring> WitnessServers();

} // namespace sys
