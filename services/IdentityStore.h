#pragma once

// Anonymous identities and their sessions in SQLite: a file in WAL mode with full sync (every
// sign-in is one durable transaction), or an in-memory database. Sessions are found by the
// hash of their token and carry an expiry; each identity keeps only its newest few.
//
// A file that SQLite cannot read or that fails its quick check is never written over: it is
// renamed aside (with its WAL), what can still be read from it is copied into a fresh store,
// and the event is logged. An identities.json of the earlier store is imported once.
// Thread-safe (one connection behind a lock).

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace services {

struct IdentityStoreDesc {
    std::filesystem::path file;  // empty: in memory
    std::size_t maxSessionsPerPlayer = 5;
    std::function<void(const std::string&)> log;  // store events (damage, import)
};

class IdentityStore {
public:
    explicit IdentityStore(IdentityStoreDesc desc);  // throws ServiceError when no store can be opened
    ~IdentityStore();
    IdentityStore(const IdentityStore&) = delete;
    IdentityStore& operator=(const IdentityStore&) = delete;

    // In one transaction: the player of `key`, made with `newPlayerId` when the key is new and
    // fewer than `maxIdentities` exist (else RateLimited), and a session for it. Throws
    // ServiceError when the store cannot be written; then nothing changed.
    std::string signIn(const std::string& key, const std::string& newPlayerId, const std::string& tokenHash,
                       double expires, std::size_t maxIdentities);
    // Player of a session that has not expired at `now`.
    std::optional<std::string> sessionPlayer(const std::string& tokenHash, double now);
    std::optional<std::string> playerOf(const std::string& key);
    void expireSessions(double now);

    std::size_t identityCount();
    std::size_t sessionCount();
    const std::filesystem::path& file() const { return desc_.file; }

private:
    bool open(const std::filesystem::path& file, std::string& why);
    void close();
    void keepAside(const std::string& why);
    void salvage(const std::filesystem::path& aside);
    void importJson(const std::filesystem::path& json);
    void exec(const char* sql);
    std::string single(const char* sql);
    sqlite3_stmt* prepare(const char* sql);
    void log(const std::string& line) const;

    IdentityStoreDesc desc_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* findIdentity_ = nullptr;
    sqlite3_stmt* insertIdentity_ = nullptr;
    sqlite3_stmt* insertSession_ = nullptr;
    sqlite3_stmt* trimSessions_ = nullptr;
    sqlite3_stmt* findSession_ = nullptr;
    sqlite3_stmt* expire_ = nullptr;
    std::size_t identities_ = 0;
};

}  // namespace services
