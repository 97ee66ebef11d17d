#include "chrony_server.h"

#include "child_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The address, of either family (IPv6 where the text is one, as "::1"), and the port as a
// socket address; its length.
socklen_t SocketAddress(const std::string& address, unsigned short port, sockaddr_storage& where) {
    where = {};
    auto* six = reinterpret_cast<sockaddr_in6*>(&where);
    if (::inet_pton(AF_INET6, address.c_str(), &six->sin6_addr) == 1) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        return sizeof(sockaddr_in6);
    }
    auto* four = reinterpret_cast<sockaddr_in*>(&where);
    four->sin_family = AF_INET;
    four->sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &four->sin_addr);
    return sizeof(sockaddr_in);
}

bool IsIPv6(const std::string& address) {
    in6_addr unused{};
    return ::inet_pton(AF_INET6, address.c_str(), &unused) == 1;
}

// Sends one client request and waits briefly for any answer.
bool Answers(const std::string& address) {
    sockaddr_storage where{};
    const socklen_t length = SocketAddress(address, 123, where);
    int s = ::socket(where.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    unsigned char request[48] = {0x1B};
    request[47] = 1;
    bool answered = false;
    if (::connect(s, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
        ::send(s, request, sizeof request, 0) == sizeof request) {
        pollfd p{s, POLLIN, 0};
        unsigned char reply[68];
        answered = ::poll(&p, 1, 100) == 1 && ::recv(s, reply, sizeof reply, 0) >= 48;
    }
    ::close(s);
    return answered;
}

// Whether something takes TCP connections on the port.
bool Listens(const std::string& address, unsigned short port) {
    sockaddr_storage where{};
    const socklen_t length = SocketAddress(address, port, where);
    int s = ::socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&where), length) == 0;
    ::close(s);
    return connected;
}

} // namespace

ChronyServer::ChronyServer(const std::string& address, const std::string& shift,
                           const NtsCertificate& nts) {
    m_directory = std::string(CHRONEX_TEST_DIR) + "/chrony-" + address;
    ::mkdir(m_directory.c_str(), 0755);
    const std::string conf = m_directory + "/chrony.conf";
    // chronyd refuses a command socket in a folder that others can enter.
    const std::string commands = m_directory + "/commands";
    ::mkdir(commands.c_str(), 0700);
    ::chmod(commands.c_str(), 0700);
    const bool six = IsIPv6(address);
    const char* allow = six ? "::1" : "127.0.0.0/8";
    std::ofstream(conf) << "local stratum 8\n"
                        << "allow " << allow << "\n"
                        << "bindaddress " << address << "\n"
                        << "cmdport 0\n"
                        << "bindcmdaddress " << commands << "/chronyd.sock\n"
                        << "pidfile " << m_directory << "/chronyd.pid\n";
    if (!nts.certificate.empty()) {
        // In chronyd's own process: no helper processes to outlive it.
        std::ofstream(conf, std::ios::app) << "ntsservercert " << nts.certificate << "\n"
                                           << "ntsserverkey " << nts.key << "\n"
                                           << "ntsprocesses 0\n"
                                           << "ntsdumpdir " << m_directory << "\n";
    }
    const std::string log = m_directory + "/chronyd.log";

    // Everything the child needs is made before fork: it only redirects and executes.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    if (!shift.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + CHRONEX_FAKETIME_LIB);
        env.push_back("FAKETIME=" + shift);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The address's family alone (IPv4 with -4, IPv6 with -6): no socket on the other's
    // wildcard address, which would reach beyond loopback.
    const char* family = six ? "-6" : "-4";
    const char* argv[] = {"chronyd", family, "-d", "-x", "-u", "root", "-f", conf.c_str(), nullptr};
    const int logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(logFile, STDOUT_FILENO);
        ::dup2(logFile, STDERR_FILENO);
        ::execve(CHRONEX_CHRONYD, const_cast<char**>(argv), envp.data());
        ::_exit(127);
    }
    ::close(logFile);
    // Until it starts, a closed port answers at once: wait between attempts, for a minute at
    // most, which even a loaded machine stays well within.
    for (int attempt = 0; attempt < 600 && !m_ready; ++attempt) {
        if (attempt > 0)
            ::usleep(50000);
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        m_ready = Answers(address) && (nts.certificate.empty() || Listens(address, 4460));
    }
}

ChronyServer::~ChronyServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

ChronyServer::Counts ChronyServer::ServerCounts() const {
    const ProcessResult stats =
        RunProgram({CHRONEX_CHRONYC, "-h", m_directory + "/commands/chronyd.sock", "serverstats"});
    const auto count = [&stats](const std::string& label) {
        const std::size_t at = stats.out.find(label);
        const std::size_t colon = stats.out.find(':', at);
        return stats.exitStatus != 0 || at == std::string::npos || colon == std::string::npos
                   ? -1L
                   : std::strtol(stats.out.c_str() + colon + 1, nullptr, 10);
    };
    return {count("NTS-KE connections accepted"), count("Authenticated NTP packets")};
}

std::string ChronyServer::Log() const {
    std::ostringstream text;
    text << std::ifstream(m_directory + "/chronyd.log").rdbuf();
    return text.str();
}
