// The OpenSSL functions Lumetra calls, resolved from libcrypto when the first of them is called.
//
// Every window is a new start of the program, and most windows never seal, open or check anything:
// linking libcrypto made each of them load and relocate it (some 3,400 symbols, 1.4 MiB of pages)
// before main(). The definitions here stand in for the library's; the first call loads it.
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <string.h>

#include <cstdio>

#define LUMETRA_STRINGIFY_(x) #x
#define LUMETRA_STRINGIFY(x) LUMETRA_STRINGIFY_(x)

namespace {

void* libcrypto() {
  static void* const handle = [] {
    constexpr const char* kName = "libcrypto.so." LUMETRA_STRINGIFY(OPENSSL_SHLIB_VERSION);
    void* h = dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    // Every caller treats a failed call as a failure to seal, open or check; this says why.
    if (!h) std::fprintf(stderr, "cannot load %s: %s\n", kName, dlerror());
    return h;
  }();
  return handle;
}

// The library's own definition: looked up in the library itself, never in this program.
template <class Fn>
Fn real(const char* name) {
  void* h = libcrypto();
  return h ? reinterpret_cast<Fn>(dlsym(h, name)) : nullptr;
}

}  // namespace

// Answers `failed` when the library or the function is missing.
#define LUMETRA_FORWARD(ret, name, failed, params, args) \
  ret name params {                                      \
    using Fn = ret(*) params;                            \
    static const Fn fn = real<Fn>(#name);                \
    return fn ? fn args : (failed);                      \
  }

// Nothing to do without the library: there is nothing to free.
#define LUMETRA_FORWARD_VOID(name, params, args) \
  void name params {                             \
    using Fn = void(*) params;                   \
    static const Fn fn = real<Fn>(#name);        \
    if (fn) fn args;                             \
  }

LUMETRA_FORWARD(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, nullptr, (void), ())
LUMETRA_FORWARD_VOID(EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
LUMETRA_FORWARD(int, EVP_CIPHER_CTX_ctrl, 0, (EVP_CIPHER_CTX * ctx, int type, int arg, void* ptr),
                (ctx, type, arg, ptr))
LUMETRA_FORWARD(const EVP_CIPHER*, EVP_aes_256_gcm, nullptr, (void), ())
LUMETRA_FORWARD(int, EVP_EncryptInit_ex, 0,
                (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                 const unsigned char* iv),
                (ctx, cipher, impl, key, iv))
LUMETRA_FORWARD(int, EVP_EncryptUpdate, 0,
                (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
                (ctx, out, outl, in, inl))
LUMETRA_FORWARD(int, EVP_EncryptFinal_ex, 0, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),
                (ctx, out, outl))
LUMETRA_FORWARD(int, EVP_DecryptInit_ex, 0,
                (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                 const unsigned char* iv),
                (ctx, cipher, impl, key, iv))
LUMETRA_FORWARD(int, EVP_DecryptUpdate, 0,
                (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in, int inl),
                (ctx, out, outl, in, inl))
LUMETRA_FORWARD(int, EVP_DecryptFinal_ex, 0, (EVP_CIPHER_CTX * ctx, unsigned char* outm, int* outl),
                (ctx, outm, outl))
LUMETRA_FORWARD(EVP_MD_CTX*, EVP_MD_CTX_new, nullptr, (void), ())
LUMETRA_FORWARD_VOID(EVP_MD_CTX_free, (EVP_MD_CTX * ctx), (ctx))
LUMETRA_FORWARD(int, EVP_DigestVerifyInit, 0,
                (EVP_MD_CTX * ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey),
                (ctx, pctx, type, e, pkey))
LUMETRA_FORWARD(int, EVP_DigestVerify, 0,
                (EVP_MD_CTX * ctx, const unsigned char* sigret, size_t siglen, const unsigned char* tbs,
                 size_t tbslen),
                (ctx, sigret, siglen, tbs, tbslen))
LUMETRA_FORWARD(EVP_PKEY*, EVP_PKEY_new_raw_public_key, nullptr,
                (int type, ENGINE* e, const unsigned char* pub, size_t len), (type, e, pub, len))
LUMETRA_FORWARD_VOID(EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
LUMETRA_FORWARD(int, RAND_bytes, 0, (unsigned char* buf, int num), (buf, num))

// Wiping must happen even without the library.
void OPENSSL_cleanse(void* ptr, size_t len) {
  using Fn = void (*)(void*, size_t);
  static const Fn fn = real<Fn>("OPENSSL_cleanse");
  if (fn) {
    fn(ptr, len);
  } else {
    explicit_bzero(ptr, len);
  }
}
