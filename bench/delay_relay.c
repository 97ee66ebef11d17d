/* A relay that puts a round trip of RTT milliseconds between the clients on loopback and the
 * servers behind it, for the benchmarks of NTS over a slower network: the key exchange's TCP
 * (port 4460) and NTP's UDP (port 123) of each LISTEN address go on to its TARGET address, each
 * way half a round trip later. A TCP connection's kernel handshake cannot be held back from user
 * space, so the first bytes a client sends go on one and a half round trips after the
 * connection was taken, where a real connection would let them arrive; after that every byte
 * keeps the real timeline. Runs until it is ended.
 * Usage: delay-relay RTT_MS LISTEN=TARGET...   (IPv4 addresses) */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define MAX_PAIRS 8
#define MAX_LINKS 64 /* TCP connections, and UDP clients, at a time */
#define MAX_QUEUED 512
#define CHUNK 16384

static double half; /* seconds each way */

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

/* Bytes waiting for their time: to be written to fd (TCP; length 0 shuts its writing down), or
 * sent by fd to a client's address (UDP). */
struct queued {
    double due;
    int fd, udp;
    struct sockaddr_in to;
    size_t length;
    unsigned char* data;
};
static struct queued queue[MAX_QUEUED];
static int queued_count;

static void enqueue(double due, int fd, int udp, const struct sockaddr_in* to,
                    const unsigned char* data, size_t length) {
    if (queued_count == MAX_QUEUED) {
        fprintf(stderr, "delay-relay: too much in flight\n");
        exit(1);
    }
    struct queued* q = &queue[queued_count++];
    q->due = due;
    q->fd = fd;
    q->udp = udp;
    if (to)
        q->to = *to;
    q->length = length;
    q->data = length ? malloc(length) : NULL;
    if (length)
        memcpy(q->data, data, length);
}

/* The pairs of addresses and their sockets. */
struct pair {
    struct sockaddr_in listen, target;
    int tcp, udp;
};
static struct pair pairs[MAX_PAIRS];
static int pair_count;

/* A TCP connection through the relay: its two sockets, when it was taken, and which
 * directions have ended. */
struct link {
    int client, server;
    double taken;
    int client_done, server_done;
};
static struct link links[MAX_LINKS];

/* A UDP client of a pair, and the socket that speaks for it to the target. */
struct udp_client {
    int pair, upstream;
    struct sockaddr_in from;
    double last;
};
static struct udp_client clients[MAX_LINKS];

static struct sockaddr_in address(const char* text, int port) {
    struct sockaddr_in a = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port)};
    if (inet_pton(AF_INET, text, &a.sin_addr) != 1) {
        fprintf(stderr, "delay-relay: not an IPv4 address: %s\n", text);
        exit(2);
    }
    return a;
}

static int bound(int type, struct sockaddr_in at) {
    int s = socket(AF_INET, type, 0), on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (s < 0 || bind(s, (struct sockaddr*)&at, sizeof at) != 0 ||
        (type == SOCK_STREAM && listen(s, 16) != 0)) {
        perror("delay-relay: bind");
        exit(1);
    }
    return s;
}

static void take_connection(int p) {
    int client = accept(pairs[p].tcp, NULL, NULL), on = 1;
    struct sockaddr_in to = pairs[p].target;
    to.sin_port = htons(4460);
    int server = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0 || server < 0 || connect(server, (struct sockaddr*)&to, sizeof to) != 0) {
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
        return;
    }
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (int i = 0; i < MAX_LINKS; ++i) {
        if (links[i].client == 0) {
            links[i] = (struct link){client, server, now(), 0, 0};
            return;
        }
    }
    close(client);
    close(server);
}

/* What one side of a link sent, queued for the other; its end, as an empty item. */
static void relay_tcp(struct link* l, int from_client) {
    unsigned char buffer[CHUNK];
    int from = from_client ? l->client : l->server, to = from_client ? l->server : l->client;
    ssize_t n = read(from, buffer, sizeof buffer);
    double due = now() + half;
    if (from_client && due < l->taken + 3 * half)
        due = l->taken + 3 * half;
    if (n > 0) {
        enqueue(due, to, 0, NULL, buffer, (size_t)n);
        return;
    }
    enqueue(due, to, 0, NULL, NULL, 0);
    if (from_client)
        l->client_done = 1;
    else
        l->server_done = 1;
}

/* The socket that speaks for a UDP client; each query has a port of its own, so when all are
 * taken the one silent longest makes way. */
static int upstream_for(int p, const struct sockaddr_in* from) {
    int slot = 0;
    for (int i = 0; i < MAX_LINKS; ++i) {
        if (clients[i].upstream && clients[i].pair == p &&
            clients[i].from.sin_addr.s_addr == from->sin_addr.s_addr &&
            clients[i].from.sin_port == from->sin_port) {
            clients[i].last = now();
            return clients[i].upstream;
        }
        if (clients[slot].upstream &&
            (!clients[i].upstream || clients[i].last < clients[slot].last))
            slot = i;
    }
    if (clients[slot].upstream) {
        /* Nothing may still be queued for the socket that goes. */
        for (int q = 0; q < queued_count; ++q) {
            if (queue[q].fd == clients[slot].upstream)
                queue[q].fd = -1;
        }
        close(clients[slot].upstream);
    }
    struct sockaddr_in to = pairs[p].target;
    to.sin_port = htons(123);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0 || connect(s, (struct sockaddr*)&to, sizeof to) != 0)
        return -1;
    clients[slot] = (struct udp_client){p, s, *from, now()};
    return s;
}

static void deliver_due(void) {
    double t = now();
    for (int i = 0; i < queued_count;) {
        struct queued* q = &queue[i];
        if (q->due > t) {
            ++i;
            continue;
        }
        if (q->fd < 0) {
            /* its socket went first */
        } else if (q->udp)
            sendto(q->fd, q->data, q->length, 0, (struct sockaddr*)&q->to, sizeof q->to);
        else if (q->length == 0)
            shutdown(q->fd, SHUT_WR);
        else if (write(q->fd, q->data, q->length) < 0 && errno != EPIPE)
            perror("delay-relay: write");
        free(q->data);
        /* Keep the order of what is left: items of one direction are due in order. */
        memmove(q, q + 1, (size_t)(queued_count - i - 1) * sizeof *q);
        --queued_count;
    }
}

/* A link whose two directions ended and were delivered is closed. */
static void close_finished(void) {
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct link* l = &links[i];
        if (!l->client || !l->client_done || !l->server_done)
            continue;
        int pending = 0;
        for (int q = 0; q < queued_count; ++q)
            pending |= queue[q].fd == l->client || queue[q].fd == l->server;
        if (!pending) {
            close(l->client);
            close(l->server);
            l->client = 0;
        }
    }
}

int main(int argc, char** argv) {
    if (argc < 3 || argc - 2 > MAX_PAIRS) {
        fprintf(stderr, "usage: delay-relay RTT_MS LISTEN=TARGET...\n");
        return 2;
    }
    half = atof(argv[1]) / 2000.0;
    signal(SIGPIPE, SIG_IGN); /* a client gone is no reason to stop */
    for (int i = 2; i < argc; ++i) {
        char* target = strchr(argv[i], '=');
        if (target == NULL)
            return fprintf(stderr, "delay-relay: %s is not LISTEN=TARGET\n", argv[i]), 2;
        *target++ = '\0';
        struct pair* p = &pairs[pair_count++];
        p->listen = address(argv[i], 4460);
        p->target = address(target, 0);
        p->tcp = bound(SOCK_STREAM, p->listen);
        p->listen.sin_port = htons(123);
        p->udp = bound(SOCK_DGRAM, p->listen);
    }
    for (;;) {
        struct pollfd fds[2 * MAX_PAIRS + 3 * MAX_LINKS];
        int kinds[2 * MAX_PAIRS + 3 * MAX_LINKS], which[2 * MAX_PAIRS + 3 * MAX_LINKS], n = 0;
        for (int p = 0; p < pair_count; ++p) {
            fds[n] = (struct pollfd){pairs[p].tcp, POLLIN, 0}, kinds[n] = 0, which[n++] = p;
            fds[n] = (struct pollfd){pairs[p].udp, POLLIN, 0}, kinds[n] = 1, which[n++] = p;
        }
        for (int i = 0; i < MAX_LINKS; ++i) {
            if (links[i].client && !links[i].client_done)
                fds[n] = (struct pollfd){links[i].client, POLLIN, 0}, kinds[n] = 2, which[n++] = i;
            if (links[i].client && !links[i].server_done)
                fds[n] = (struct pollfd){links[i].server, POLLIN, 0}, kinds[n] = 3, which[n++] = i;
            if (clients[i].upstream)
                fds[n] = (struct pollfd){clients[i].upstream, POLLIN, 0}, kinds[n] = 4,
                which[n++] = i;
        }
        int timeout = -1;
        for (int q = 0; q < queued_count; ++q) {
            int ms = (int)((queue[q].due - now()) * 1000.0) + 1;
            if (ms < 0)
                ms = 0;
            if (timeout < 0 || ms < timeout)
                timeout = ms;
        }
        if (poll(fds, (nfds_t)n, timeout) < 0 && errno != EINTR)
            return perror("delay-relay: poll"), 1;
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            unsigned char buffer[2048];
            struct sockaddr_in from;
            socklen_t from_length = sizeof from;
            ssize_t got;
            switch (kinds[i]) {
            case 0: take_connection(which[i]); break;
            case 1: {
                got = recvfrom(fds[i].fd, buffer, sizeof buffer, 0, (struct sockaddr*)&from,
                               &from_length);
                int up = got > 0 ? upstream_for(which[i], &from) : -1;
                if (up >= 0)
                    enqueue(now() + half, up, 0, NULL, buffer, (size_t)got);
                break;
            }
            case 2: relay_tcp(&links[which[i]], 1); break;
            case 3: relay_tcp(&links[which[i]], 0); break;
            case 4:
                got = recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (got > 0)
                    enqueue(now() + half, pairs[clients[which[i]].pair].udp, 1,
                            &clients[which[i]].from, buffer, (size_t)got);
                break;
            }
        }
        deliver_due();
        close_finished();
    }
}
