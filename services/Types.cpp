#include "services/Types.h"

namespace services {

namespace {
constexpr Reason kReasons[] = {
    Reason::Unknown,
    Reason::NetworkError,
    Reason::NotInitialized,
    Reason::NotSignedIn,
    Reason::Unauthorized,
    Reason::Forbidden,
    Reason::InvalidArgument,
    Reason::RateLimited,
    Reason::LobbyNotFound,
    Reason::PlayerNotFound,
    Reason::LobbyFull,
    Reason::LobbyConflict,
    Reason::AllocationNotFound,
    Reason::JoinCodeNotFound,
    Reason::RequestTooLarge,
};
}

const char* reasonName(Reason r) {
    switch (r) {
        case Reason::Unknown:
            return "Unknown";
        case Reason::NetworkError:
            return "NetworkError";
        case Reason::NotInitialized:
            return "NotInitialized";
        case Reason::NotSignedIn:
            return "NotSignedIn";
        case Reason::Unauthorized:
            return "Unauthorized";
        case Reason::Forbidden:
            return "Forbidden";
        case Reason::InvalidArgument:
            return "InvalidArgument";
        case Reason::RateLimited:
            return "RateLimited";
        case Reason::LobbyNotFound:
            return "LobbyNotFound";
        case Reason::PlayerNotFound:
            return "PlayerNotFound";
        case Reason::LobbyFull:
            return "LobbyFull";
        case Reason::LobbyConflict:
            return "LobbyConflict";
        case Reason::AllocationNotFound:
            return "AllocationNotFound";
        case Reason::JoinCodeNotFound:
            return "JoinCodeNotFound";
        case Reason::RequestTooLarge:
            return "RequestTooLarge";
    }
    return "Unknown";
}

Reason reasonFromName(std::string_view name) {
    for (Reason r : kReasons)
        if (name == reasonName(r)) return r;
    return Reason::Unknown;
}

std::string ServiceError::fullText() const {
    return std::string(typeName()) + " (" + reasonName(reason_) + "): " + what();
}

std::string fullText(const std::exception& e) {
    if (auto* s = dynamic_cast<const ServiceError*>(&e)) return s->fullText();
    return e.what();
}

std::string redact(std::string_view secret) {
    if (secret.size() <= 4) return "…";
    return std::string(secret.substr(0, 4)) + "…";
}

}  // namespace services
