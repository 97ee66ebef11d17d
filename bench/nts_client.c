/* The yardstick for chronex-sync --nts --query: a minimal NTS client written straight on
 * OpenSSL, doing the same work once. TCP to port 4460 (no Nagle, as chronex-sync), TLS 1.3 with
 * ALPN "ntske/1", the certificate verified against the system's hashed folder and the CA file
 * given, for the address given; the key-exchange records (NTPv4, AEAD_AES_SIV_CMAC_256), the
 * keys exported; one NTP request with a Unique Identifier, a cookie and an Authenticator sealed
 * with AES-SIV, its reply opened and checked; the offset printed. OpenSSL as any program uses
 * it: started by its first call, with the system's configuration, and cleaned up at exit. Built
 * with LEAN_START, it starts OpenSSL as chronex-sync does instead: the configuration, without
 * the error texts or the teardown at exit.
 * Usage: nts-client ADDRESS CA_FILE   (exit 0 when the reply was authenticated) */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* A longer cookie is passed over rather than cut. At this size the request is at most 48 + 36 +
   260 + 40 = 384 bytes, well inside the 1024-byte packet. */
#define COOKIE_MAX 256

/* Returns 1 so that a caller can report and leave in one statement; main passes that 1 on as the
   exit status. */
static int fail(const char* what) {
    fprintf(stderr, "nts-client: %s\n", what);
    return 1;
}

static void put16(unsigned char* p, unsigned v) {
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

static unsigned get16(const unsigned char* p) {
    return (unsigned)p[0] << 8 | p[1];
}

/* Returns a connected socket, or -1 with nothing left open. For UDP, connect sends nothing: it
   fixes the peer, so that send and recv need no address and datagrams from elsewhere are not
   delivered. */
static int connect_to(const char* address, int port, int type) {
    struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port)};
    if (inet_pton(AF_INET, address, &to.sin_addr) != 1)
        return -1;
    int s = socket(AF_INET, type, 0);
    int on = 1;
    if (s < 0 ||
        (type == SOCK_STREAM && setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) ||
        connect(s, (struct sockaddr*)&to, sizeof to) != 0) {
        if (s >= 0)
            close(s);
        return -1;
    }
    return s;
}

/* The key exchange's answer: the first cookie, and that it agreed to NTPv4 and AES-SIV. */
struct answer {
    unsigned char cookie[COOKIE_MAX];
    /* 0 means that no cookie has been taken yet. */
    size_t cookie_length;
    int protocol_ok, aead_ok, ended;
};

/* Parses from the first byte on and returns how many bytes whole records filled, or -1 for an
   error record. A record still incomplete ends the loop with ended at 0, which tells key_exchange
   to read more. */
static int read_records(const unsigned char* in, size_t length, struct answer* a) {
    size_t at = 0;
    while (at + 4 <= length && !a->ended) {
        /* The mask drops the critical bit, so 0x8001 and 0x0001 both count as type 1. The body
           length leaves out the 4-byte record header. */
        unsigned type = get16(in + at) & 0x7FFF, body = get16(in + at + 2);
        const unsigned char* b = in + at + 4;
        if (at + 4 + body > length)
            break;
        /* For types 1 and 4 the body must be exactly 2 bytes, tested before its value is read: 0
           is NTPv4, 15 is AES-SIV-CMAC-256. Later cookies are skipped, since one request needs
           one. */
        if (type == 0)
            a->ended = 1;
        else if (type == 2)
            return -1; /* an error record */
        else if (type == 1)
            a->protocol_ok = body == 2 && get16(b) == 0;
        else if (type == 4)
            a->aead_ok = body == 2 && get16(b) == 15;
        else if (type == 5 && a->cookie_length == 0 && body <= COOKIE_MAX) {
            memcpy(a->cookie, b, body);
            a->cookie_length = body;
        }
        at += 4 + body;
    }
    return (int)at;
}

/* Fills the answer and both keys, and returns 0, or 1 once the failure is printed. The answer must
   come in zeroed, because the read loop tests ended before its first read. */
static int key_exchange(const char* address, const char* ca_file, struct answer* a,
                        unsigned char c2s[32], unsigned char s2c[32]) {
    /* ALPN's wire form: a length byte, then the name. */
    static const unsigned char alpn[] = {7, 'n', 't', 's', 'k', 'e', '/', '1'};
    /* Three records, 16 bytes: next protocol 0, AEAD 15, and the end of the message, each with the
       critical bit set. */
    static const unsigned char request[] = {0x80, 1, 0, 2,  0,    0, 0x80, 4,
                                            0,    2, 0, 15, 0x80, 0, 0,    0};
    static const char label[] = "EXPORTER-network-time-security";
    /* SSL_CTX_set_alpn_protos returns 0 on success, unlike the calls around it, hence the opposite
       test. */
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == NULL || !SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION) ||
        SSL_CTX_set_alpn_protos(ctx, alpn, sizeof alpn) != 0 ||
        !SSL_CTX_load_verify_locations(ctx, ca_file, X509_get_default_cert_dir()))
        return fail("no TLS context");
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, NULL);
    int s = connect_to(address, 4460, SOCK_STREAM);
    SSL* ssl = s >= 0 ? SSL_new(ctx) : NULL;
    /* The address is set before the handshake, so that a certificate which verifies but doesn't
       name this address makes SSL_connect fail. */
    if (ssl == NULL || !X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address) ||
        !SSL_set_fd(ssl, s) || SSL_connect(ssl) != 1)
        return fail("the handshake failed");
    /* The name points into the connection's own memory and is not freed here. Its length stays 0
       when the server chose no protocol, which the next test refuses. */
    const unsigned char* chosen = NULL;
    unsigned chosen_length = 0;
    SSL_get0_alpn_selected(ssl, &chosen, &chosen_length);
    if (chosen_length != 7 || memcmp(chosen, alpn + 1, 7) != 0)
        return fail("no ntske/1");
    if (SSL_write(ssl, request, sizeof request) != (int)sizeof request)
        return fail("the request was not sent");
    unsigned char in[8192];
    size_t have = 0;
    while (!a->ended) {
        int n = SSL_read(ssl, in + have, (int)(sizeof in - have));
        if (n <= 0)
            return fail("the answer was cut short");
        have += (size_t)n;
        /* Each pass parses everything received so far, so it starts from a blank answer. If 10
           bytes hold one 6-byte record and part of another, the next read appends at 10 and
           parsing restarts at 0. */
        memset(a, 0, sizeof *a);
        if (read_records(in, have, a) < 0)
            return fail("the server sent an error");
    }
    if (!a->protocol_ok || !a->aead_ok || a->cookie_length == 0)
        return fail("the answer was refused");
    /* The exporter context: protocol 0 and AEAD 15 in two bytes each, then the direction, 0 for
       client to server and 1 for server to client. The server derives the same keys only from the
       same five bytes. */
    unsigned char context[5] = {0, 0, 0, 15, 0};
    if (!SSL_export_keying_material(ssl, c2s, 32, label, sizeof label - 1, context, 5, 1))
        return fail("no keys");
    context[4] = 1;
    if (!SSL_export_keying_material(ssl, s2c, 32, label, sizeof label - 1, context, 5, 1))
        return fail("no keys");
    /* The cookie and keys are already copied out, so the connection can go. SSL_set_fd leaves the
       socket to its caller, hence the separate close. */
    SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(s);
    return 0;
}

/* AES-CMAC under the 16-byte key of the two parts one after the other. */
static int cmac(EVP_MAC* mac, const unsigned char* key, const unsigned char* a, size_t a_length,
                const unsigned char* b, size_t b_length, unsigned char out[16]) {
    char cipher[] = "AES-128-CBC";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
                           OSSL_PARAM_construct_end()};
    /* An empty part is skipped, so its pointer may be NULL. A failed step stops the chain, and the
       context is freed either way. */
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    size_t length = 0;
    int ok = ctx != NULL && EVP_MAC_init(ctx, key, 16, params) &&
             (a_length == 0 || EVP_MAC_update(ctx, a, a_length)) &&
             (b_length == 0 || EVP_MAC_update(ctx, b, b_length)) &&
             EVP_MAC_final(ctx, out, &length, 16) && length == 16;
    EVP_MAC_CTX_free(ctx);
    return ok;
}

/* Doubles a 128-bit big-endian number in the field CMAC uses: one bit left, and a bit lost at the
   top comes back as 0x87. 80 00 ... 00 becomes 00 ... 00 87. Going upwards, each byte takes its
   neighbour's top bit before that neighbour changes. */
static void dbl(unsigned char d[16]) {
    unsigned carry = d[0] >> 7;
    for (int i = 0; i < 15; ++i)
        d[i] = (unsigned char)(d[i] << 1 | d[i + 1] >> 7);
    d[15] = (unsigned char)(d[15] << 1);
    if (carry)
        d[15] ^= 0x87;
}

/* S2V (RFC 5297) over the associated data, the nonce and the plaintext. */
static int s2v(EVP_MAC* mac, const unsigned char* key, const unsigned char* ad, size_t ad_length,
               const unsigned char* nonce, size_t nonce_length, const unsigned char* p,
               size_t p_length, unsigned char v[16]) {
    unsigned char d[16] = {0}, m[16], t[16];
    if (!cmac(mac, key, d, 16, NULL, 0, d))
        return 0;
    /* The order counts: d is doubled before each part is mixed in, so swapping the two gives
       another tag. */
    const unsigned char* parts[2] = {ad, nonce};
    const size_t lengths[2] = {ad_length, nonce_length};
    for (int i = 0; i < 2; ++i) {
        if (!cmac(mac, key, parts[i], lengths[i], NULL, 0, m))
            return 0;
        dbl(d);
        for (int j = 0; j < 16; ++j)
            d[j] ^= m[j];
    }
    /* With 16 bytes or more, d is mixed into the last 16: a 20-byte plaintext is authenticated as
       its first 4 bytes, then the 16 mixed ones. */
    if (p_length >= 16) {
        memcpy(t, p + p_length - 16, 16);
        for (int j = 0; j < 16; ++j)
            t[j] ^= d[j];
        return cmac(mac, key, p, p_length - 16, t, 16, v);
    }
    /* A shorter plaintext is padded with 0x80 and zeros after one more doubling. The request's
       empty plaintext takes this way, as 80 00 ... 00. */
    dbl(d);
    memset(t, 0, 16);
    memcpy(t, p, p_length);
    t[p_length] = 0x80;
    for (int j = 0; j < 16; ++j)
        t[j] ^= d[j];
    return cmac(mac, key, t, 16, NULL, 0, v);
}

/* Counter mode is its own inverse, so the same call would seal or open. */
static int ctr(const unsigned char* key, const unsigned char v[16], const unsigned char* in,
               size_t length, unsigned char* out) {
    if (length == 0)
        return 1;
    unsigned char iv[16];
    /* The counter is a copy, because the caller still compares the tag itself. SIV clears these
       two bits in the counter, and the peer does the same. */
    memcpy(iv, v, 16);
    iv[8] &= 0x7F;
    iv[12] &= 0x7F;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    int ok = ctx != NULL && EVP_EncryptInit_ex2(ctx, EVP_aes_128_ctr(), key, iv, NULL) &&
             EVP_EncryptUpdate(ctx, out, &n, in, (int)length) && (size_t)n == length;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

static double ntp_seconds(const unsigned char* p) {
    uint32_t s = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    uint32_t f = (uint32_t)p[4] << 24 | (uint32_t)p[5] << 16 | (uint32_t)p[6] << 8 | p[7];
    /* The fraction counts units of 2^-32 s, so 0x80000000 is half a second. */
    return s + f / 4294967296.0;
}

static double now_ntp(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    /* 2208988800 is the number of seconds from 1900, where NTP counts from, to 1970. */
    return (double)t.tv_sec + 2208988800.0 + t.tv_nsec / 1e9;
}

/* One request sealed with the cookie, its reply opened: the offset, or 1 on any failure. */
static int ntp_exchange(const char* address, const struct answer* a, const unsigned char c2s[32],
                        const unsigned char s2c[32]) {
    /* 0x23 is version 4, mode 3 (client); the rest of the packet starts as zeros, which also
       supply the padding. */
    unsigned char packet[1024] = {0x23}, uid[32], nonce[16];
    size_t at = 48;
    /* The transmit timestamp is random instead of the time: the server echoes it, which ties the
       reply to this request, while the real sending time stays in t1. */
    if (RAND_bytes(packet + 40, 8) != 1 || RAND_bytes(uid, 32) != 1 || RAND_bytes(nonce, 16) != 1)
        return fail("no random bytes");
    put16(packet + at, 0x0104);
    put16(packet + at + 2, 36);
    memcpy(packet + at + 4, uid, 32);
    at += 36;
    /* The field's length counts its header and padding: a 101-byte cookie gives 4 + 104 = 108. */
    size_t cookie_field = 4 + (a->cookie_length + 3) / 4 * 4;
    put16(packet + at, 0x0204);
    put16(packet + at + 2, (unsigned)cookie_field);
    memcpy(packet + at + 4, a->cookie, a->cookie_length);
    at += cookie_field;
    EVP_MAC* mac = EVP_MAC_fetch(NULL, "CMAC", NULL);
    unsigned char v[16];
    /* Everything written so far is the associated data. Nothing is encrypted, so the tag is the
       whole ciphertext and the key's second half goes unused. */
    if (mac == NULL || !s2v(mac, c2s, packet, at, nonce, 16, NULL, 0, v))
        return fail("the request could not be sealed");
    put16(packet + at, 0x0404);
    /* 40 is the header, the two lengths, the nonce and the tag: 4 + 4 + 16 + 16. */
    put16(packet + at + 2, 40);
    put16(packet + at + 4, 16);
    put16(packet + at + 6, 16);
    memcpy(packet + at + 8, nonce, 16);
    memcpy(packet + at + 24, v, 16);
    at += 40;

    int s = connect_to(address, 123, SOCK_DGRAM);
    if (s < 0)
        return fail("no UDP socket");
    /* Taken after the sealing and the connect, as t4 is taken before the checks, so that their
       cost stays out of the offset. */
    double t1 = now_ntp();
    if (send(s, packet, at, 0) != (ssize_t)at)
        return fail("the request was not sent");
    struct pollfd ready = {s, POLLIN, 0};
    unsigned char reply[2048];
    ssize_t n = poll(&ready, 1, 2000) == 1 ? recv(s, reply, sizeof reply, 0) : -1;
    double t4 = now_ntp();
    close(s);
    /* The length test comes first: it also catches the -1 of a timeout, before any reply byte is
       read. */
    if (n < 48 || (reply[0] & 7) != 4 || memcmp(reply + 24, packet + 40, 8) != 0)
        return fail("no reply, or not to this request");
    /* Its fields: the same Unique Identifier, then the Authenticator over all before it. */
    int uid_ok = 0, opened = 0;
    for (size_t f = 48; f + 4 <= (size_t)n;) {
        unsigned type = get16(reply + f), length = get16(reply + f + 2);
        /* A length below the header's 4 bytes could leave f standing still, so it ends the walk. */
        if (length < 4 || f + length > (size_t)n)
            break;
        if (type == 0x0104 && length == 36)
            uid_ok = memcmp(reply + f + 4, uid, 32) == 0;
        if (type == 0x0404 && length >= 8) {
            unsigned nonce_length = get16(reply + f + 4), sealed_length = get16(reply + f + 6);
            const unsigned char* reply_nonce = reply + f + 8;
            /* The nonce is padded to a multiple of 4; the sealed part begins with its 16-byte tag. */
            const unsigned char* sealed = reply_nonce + (nonce_length + 3) / 4 * 4;
            unsigned char plain[2048], check[16];
            if (sealed_length < 16 || sealed + sealed_length > reply + f + length)
                break;
            /* SIV opens before it can check: the second half of the key decrypts, then the tag is
               computed anew from the plaintext, the nonce and the reply up to this field. */
            opened = ctr(s2c + 16, sealed, sealed + 16, sealed_length - 16, plain) &&
                     s2v(mac, s2c, reply, f, reply_nonce, nonce_length, plain, sealed_length - 16,
                         check) &&
                     memcmp(check, sealed, 16) == 0;
            /* Fields after the Authenticator are not covered by it, so the walk ends here and a
               Unique Identifier behind it doesn't count. */
            break;
        }
        f += length;
    }
    EVP_MAC_free(mac);
    if (!uid_ok || !opened)
        return fail("the reply is not authenticated");
    /* With t1 = 10.0, t2 = 15.1, t3 = 15.2 and t4 = 10.3 the offset is (5.1 + 4.9) / 2 = +5: the
       server is ahead, and equal delays each way cancel out. */
    double t2 = ntp_seconds(reply + 32), t3 = ntp_seconds(reply + 40);
    printf("offset %+.6f\n", ((t2 - t1) + (t3 - t4)) / 2);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3)
        return fail("usage: nts-client ADDRESS CA_FILE");
#ifdef LEAN_START
    /* Must come before any other OpenSSL call, as the first one would start the library with its
       defaults. */
    if (!OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT |
                              OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                              OPENSSL_INIT_NO_LOAD_SSL_STRINGS,
                          NULL))
        return fail("OpenSSL did not start");
#endif
    struct answer a;
    unsigned char c2s[32], s2c[32];
    memset(&a, 0, sizeof a);
    if (key_exchange(argv[1], argv[2], &a, c2s, s2c) != 0)
        return 1;
    return ntp_exchange(argv[1], &a, c2s, s2c);
}
