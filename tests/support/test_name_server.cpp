#include "test_name_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t typeA = 1;
constexpr std::uint16_t typeAAAA = 28;
constexpr std::size_t headerSize = 12;

std::uint16_t WordAt(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint16_t(d[at] << 8 | d[at + 1]);
}

void PutWord(std::vector<std::uint8_t>& d, std::size_t at, std::uint16_t word) {
    d[at] = std::uint8_t(word >> 8);
    d[at + 1] = std::uint8_t(word);
}

// The question's name in lower case and the offset just past it; false if malformed.
bool ReadName(const std::vector<std::uint8_t>& query, std::string& name, std::size_t& at) {
    at = headerSize;
    name.clear();
    while (at < query.size() && query[at] != 0) {
        const std::size_t length = query[at];
        if (length > 63 || at + 1 + length >= query.size())
            return false;
        if (!name.empty())
            name += '.';
        for (std::size_t i = 0; i < length; ++i)
            name += char(std::tolower(query[at + 1 + i]));
        at += 1 + length;
    }
    ++at; // the root label
    return at + 4 <= query.size();
}

bool IsIPv6(const std::string& address) {
    in6_addr unused{};
    return ::inet_pton(AF_INET6, address.c_str(), &unused) == 1;
}

// One answer record: a pointer to the question's name, type A (or AAAA for an IPv6 address),
// class IN, no caching, the address.
void PutAnswer(std::vector<std::uint8_t>& reply, const std::string& address) {
    std::uint8_t bytes[16] = {};
    const bool six = IsIPv6(address);
    ::inet_pton(six ? AF_INET6 : AF_INET, address.c_str(), bytes);
    const std::uint8_t size = six ? 16 : 4;
    const std::uint8_t type = six ? typeAAAA : typeA;
    const std::uint8_t record[] = {0xC0, headerSize, 0, type, 0, 1, 0, 0, 0, 0, 0, size};
    reply.insert(reply.end(), std::begin(record), std::end(record));
    reply.insert(reply.end(), bytes, bytes + size);
}

} // namespace

TestNameServer::TestNameServer(const std::string& address, Names names) {
    for (const auto& [name, addresses] : names) {
        Entry& entry = m_names[name];
        entry.silent = addresses.empty();
        for (const std::string& a : addresses)
            (IsIPv6(a) ? entry.ipv6 : entry.ipv4).push_back(a);
    }
    m_resolvConf = std::string(CHRONEX_TEST_DIR) + "/resolv-" + address + ".conf";
    std::ofstream(m_resolvConf) << "nameserver " << address << "\n";
    m_etcOverlay = std::string(CHRONEX_TEST_DIR) + "/etc-overlay-" + address;
    std::filesystem::remove_all(m_etcOverlay);
    std::filesystem::create_directories(m_etcOverlay + "/upper");
    std::filesystem::create_directories(m_etcOverlay + "/work");
    // The only port glibc's resolver asks, on an address of either family.
    sockaddr_storage where{};
    socklen_t whereLength = sizeof(sockaddr_in);
    if (IsIPv6(address)) {
        auto& six = reinterpret_cast<sockaddr_in6&>(where);
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(53);
        ::inet_pton(AF_INET6, address.c_str(), &six.sin6_addr);
        whereLength = sizeof six;
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(where);
        four.sin_family = AF_INET;
        four.sin_port = htons(53);
        ::inet_pton(AF_INET, address.c_str(), &four.sin_addr);
    }
    const int s = ::socket(where.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&where), whereLength) == 0)
        m_socket = s;
    else if (s >= 0)
        ::close(s);
    m_thread = std::thread([this] { Serve(); });
}

TestNameServer::~TestNameServer() {
    m_stop = true;
    m_thread.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

std::size_t TestNameServer::Queries(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_queries.find(name);
    return found == m_queries.end() ? 0 : found->second;
}

std::size_t TestNameServer::AaaaQueries(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_aaaaQueries.find(name);
    return found == m_aaaaQueries.end() ? 0 : found->second;
}

void TestNameServer::Serve() {
    while (Listening() && !m_stop) {
        pollfd p{m_socket, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1)
            continue;
        std::vector<std::uint8_t> query(512);
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const ssize_t n = ::recvfrom(m_socket, query.data(), query.size(), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &length);
        if (n < ssize_t(headerSize))
            continue;
        query.resize(std::size_t(n));
        Answer(query, &peer, length);
    }
}

void TestNameServer::Answer(const std::vector<std::uint8_t>& query, const void* peer,
                            unsigned peerLength) {
    std::string name;
    std::size_t end = 0;
    if (!ReadName(query, name, end))
        return;
    const std::uint16_t type = WordAt(query, end);
    std::vector<std::string> addresses;
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        const auto entry = m_names.find(name);
        known = entry != m_names.end();
        if (type == typeA)
            ++m_queries[name];
        else if (type == typeAAAA)
            ++m_aaaaQueries[name];
        if (known && entry->second.silent)
            return; // silent for this name
        std::vector<std::string>* list = nullptr;
        if (known && type == typeA)
            list = &entry->second.ipv4;
        else if (known && type == typeAAAA)
            list = &entry->second.ipv6;
        if (list != nullptr && !list->empty()) {
            addresses = *list;
            std::rotate(list->begin(), list->begin() + 1, list->end());
        }
    }
    // The header: the query's identifier, a response with its recursion flag, the server's
    // authority and recursion; not found (3) for an unknown name; the question, then answers
    // (none for a known name without an address of the type asked: no data, but found).
    std::vector<std::uint8_t> reply(query.begin(), query.begin() + std::ptrdiff_t(end + 4));
    PutWord(reply, 2, std::uint16_t(0x8480 | (WordAt(query, 2) & 0x0100) | (known ? 0 : 3)));
    PutWord(reply, 4, 1);
    PutWord(reply, 6, std::uint16_t(addresses.size()));
    PutWord(reply, 8, 0);
    PutWord(reply, 10, 0);
    for (const std::string& address : addresses)
        PutAnswer(reply, address);
    ::sendto(m_socket, reply.data(), reply.size(), 0, static_cast<const sockaddr*>(peer),
             peerLength);
}

ProcessResult TestNameServer::Run(const std::vector<std::string>& argv) const {
    const std::string& conf = m_resolvConf;
    const std::string overlay =
        "lowerdir=/etc,upperdir=" + m_etcOverlay + "/upper,workdir=" + m_etcOverlay + "/work";
    // In the child, before it executes the program: system calls alone. Where there is no
    // /etc/resolv.conf to bind over (a minimal root has none; a link to a resolver that does not
    // run leads nowhere), /etc is seen through an overlay of the test's own, in which it is a
    // link to the test's file.
    return RunProgram(argv, [&conf, &overlay] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0)
            return true;
        if (::mount("overlay", "/etc", "overlay", 0, overlay.c_str()) != 0)
            return false;
        ::unlink("/etc/resolv.conf");
        return ::symlink(conf.c_str(), "/etc/resolv.conf") == 0;
    });
}
