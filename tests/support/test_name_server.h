// A name server of the tests' own on UDP port 53 of one loopback address (IPv4, or IPv6's ::1),
// and programs run in a mount namespace whose /etc/resolv.conf names it alone, so that the
// machine's resolver is never asked. A name's addresses may mix both families: it answers A
// queries for the names it was given with their IPv4 addresses and AAAA queries with their IPv6
// ones, each family's list turned by one after each answer of its type, as a name server
// spreading the load over several machines does. A name with addresses of the other family
// alone (or a query of another type) is answered with none, but found (no data); other names
// are not found, and a name given no address at all is never answered at all.
#pragma once

#include "child_process.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestNameServer {
public:
    using Names = std::map<std::string, std::vector<std::string>>;

    TestNameServer(const std::string& address, Names names);
    ~TestNameServer();
    TestNameServer(const TestNameServer&) = delete;
    TestNameServer& operator=(const TestNameServer&) = delete;

    bool Listening() const { return m_socket >= 0; }
    // How many A queries for the name have come.
    std::size_t Queries(const std::string& name) const;
    // How many AAAA queries for the name have come.
    std::size_t AaaaQueries(const std::string& name) const;

    // The program run as RunProgram runs it, with this server as its only name server.
    ProcessResult Run(const std::vector<std::string>& argv) const;

private:
    void Serve();
    void Answer(const std::vector<std::uint8_t>& query, const void* peer, unsigned peerLength);

    int m_socket = -1;
    std::string m_resolvConf;
    std::string m_etcOverlay; // the overlay's own folders, where /etc has no resolv.conf
    struct Entry {
        std::vector<std::string> ipv4;
        std::vector<std::string> ipv6;
        bool silent = false; // given no address at all
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_names;
    std::map<std::string, std::size_t> m_queries;
    std::map<std::string, std::size_t> m_aaaaQueries;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
