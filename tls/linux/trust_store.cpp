#include "tls/linux/trust_store.h"

#include "tls/pem_certificates.h"

#include <ctime>
#include <map>
#include <mutex>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <tuple>

namespace {

// What tells a file or folder changed: which it is, its size and its last change.
using Stamp = std::tuple<dev_t, ino_t, off_t, std::time_t, long>;

Stamp StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec};
}

// The system's store as a directory of certificates named by their subjects' hashes, read only
// for the certificates a chain asks for: loading the whole bundle took most of a query's time.
// No environment variable moves it: the program holds the right to set the clock.
const char* SystemFolder() {
    return X509_get_default_cert_dir();
}

// Each certificate's extensions worked out now, while the store is this thread's alone:
// OpenSSL works them out on first use, and a judgement in another thread would read them as
// they are written.
void WorkOutExtensions(X509_STORE* store) {
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
            X509_check_purpose(certificate, -1, 0);
    }
}

TrustStoreRef Build(const std::string& extraTrustFile) {
    TrustStoreRef store(X509_STORE_new());
    if (!store || X509_STORE_load_path(store.get(), SystemFolder()) != 1)
        return nullptr;
    if (!extraTrustFile.empty() && !AddPemCertificateFile(extraTrustFile, store.get()))
        return nullptr;
    WorkOutExtensions(store.get());
    return store;
}

struct Built {
    TrustStoreRef store;
    Stamp system;
    Stamp file;
};

struct Stores {
    std::mutex lock;
    std::map<std::string, Built> byFile;
};

Stores& TheStores() {
    static Stores* const stores = new Stores; // never freed: judgements may run until the end
    return *stores;
}

} // namespace

TrustStoreRef TrustStore(const std::string& extraTrustFile) {
    const Stamp system = StampOf(SystemFolder());
    const Stamp file = extraTrustFile.empty() ? Stamp{} : StampOf(extraTrustFile);
    Stores& stores = TheStores();
    const std::lock_guard<std::mutex> hold(stores.lock);
    Built& built = stores.byFile[extraTrustFile];
    if (!built.store || built.system != system || built.file != file)
        built = {Build(extraTrustFile), system, file};
    if (!built.store || X509_STORE_up_ref(built.store.get()) != 1)
        return nullptr;
    return TrustStoreRef(built.store.get());
}
