#include "restricted_token.h"

#include "last_error.h"
#include "owned_handle.h"

#include <initializer_list>
#include <vector>

namespace sys {
namespace {

// A well-known SID in storage of its own, aligned as a SID must be.
struct KnownSid {
    alignas(DWORD) BYTE bytes[SECURITY_MAX_SID_SIZE];
    PSID get() { return bytes; }
};

Result MakeSid(WELL_KNOWN_SID_TYPE type, KnownSid& sid) {
    DWORD size = sizeof sid.bytes;
    return Done(::CreateWellKnownSid(type, nullptr, sid.get(), &size));
}

Result OpenOwnToken(OwnedHandle& token) {
    // The restricted token gets this handle's access: what making it, changing its defaults and
    // starting a process with it need.
    constexpr DWORD access =
        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT;
    return Done(::OpenProcessToken(::GetCurrentProcess(), access, token.put()));
}

// One of a token's records, in storage aligned for it.
Result ReadToken(HANDLE token, TOKEN_INFORMATION_CLASS kind, std::vector<DWORD>& record) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    record.assign(size / sizeof(DWORD) + 1, 0);
    return Done(::GetTokenInformation(token, kind, record.data(),
                                      DWORD(record.size() * sizeof(DWORD)), &size));
}

// Every privilege of the token but the one to traverse folders. Windows ignores such a list
// beside DISABLE_MAX_PRIVILEGE, which removes the same; Wine 8 ignores the flag and heeds the
// list.
Result AllButTraversal(HANDLE own, std::vector<LUID_AND_ATTRIBUTES>& privileges) {
    std::vector<DWORD> record;
    if (const Result read = ReadToken(own, TokenPrivileges, record); !read)
        return read;
    LUID traversal{};
    if (!::LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &traversal))
        return LastError();
    const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(record.data());
    for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
        const LUID& luid = held->Privileges[i].Luid;
        if (luid.LowPart != traversal.LowPart || luid.HighPart != traversal.HighPart)
            privileges.push_back(held->Privileges[i]);
    }
    return {};
}

Result Restrict(HANDLE own, OwnedHandle& restricted) {
    KnownSid administrators;
    std::vector<LUID_AND_ATTRIBUTES> privileges;
    Result made = MakeSid(WinBuiltinAdministratorsSid, administrators);
    if (made)
        made = AllButTraversal(own, privileges);
    if (!made)
        return made;
    SID_AND_ATTRIBUTES denyOnly{administrators.get(), 0};
    return Done(::CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &denyOnly,
                                        DWORD(privileges.size()), privileges.data(), 0, nullptr,
                                        restricted.put()));
}

// An entry of a DACL: whom it grants, and what.
struct Grant {
    PSID sid;
    DWORD access;
};

// A DACL of the entries, in storage aligned for it.
Result MakeAcl(std::initializer_list<Grant> grants, std::vector<DWORD>& storage) {
    // Each entry without its first DWORD, SidStart, where the SID goes.
    DWORD size = sizeof(ACL);
    for (const Grant& grant : grants)
        size += DWORD(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + ::GetLengthSid(grant.sid);
    storage.assign(size / sizeof(DWORD) + 1, 0);
    ACL* acl = reinterpret_cast<ACL*>(storage.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION))
        return LastError();
    for (const Grant& grant : grants) {
        if (!::AddAccessAllowedAce(acl, ACL_REVISION, grant.access, grant.sid))
            return LastError();
    }
    return {};
}

// Who may open what is made for the child, and OWNER RIGHTS: an entry for it replaces the
// owner's implicit right to change the DACL, and the owner may be the user, who owns the user's
// other processes too.
struct Keepers {
    KnownSid system;
    KnownSid administrators;
    KnownSid ownerRights;

    Result Make() {
        Result made = MakeSid(WinLocalSystemSid, system);
        if (made)
            made = MakeSid(WinBuiltinAdministratorsSid, administrators);
        if (made)
            made = MakeSid(WinCreatorOwnerRightsSid, ownerRights);
        return made;
    }
};

// An elevated administrator's default DACL grants the Administrators group and the system: with
// the group for denying only, the child could not even wait on what it makes itself. Its user
// may read and wait on it; writing, which for a thread is setting its context, stays with the
// system and the Administrators group, so that the user's other processes cannot run code in
// the child through the threads it starts.
Result SetChildDefaults(HANDLE token) {
    std::vector<DWORD> user;
    if (const Result read = ReadToken(token, TokenUser, user); !read)
        return read;
    const PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    Keepers keepers;
    std::vector<DWORD> acl;
    Result made = keepers.Make();
    if (made)
        made = MakeAcl({{keepers.system.get(), GENERIC_ALL},
                        {keepers.administrators.get(), GENERIC_ALL},
                        {userSid, GENERIC_READ | GENERIC_EXECUTE},
                        {keepers.ownerRights.get(), READ_CONTROL}},
                       acl);
    if (!made)
        return made;
    TOKEN_DEFAULT_DACL dacl{reinterpret_cast<ACL*>(acl.data())};
    return Done(::SetTokenInformation(token, TokenDefaultDacl, &dacl, sizeof dacl));
}

Result LowerIntegrity(HANDLE token) {
    KnownSid low;
    if (const Result made = MakeSid(WinLowLabelSid, low); !made)
        return made;
    TOKEN_MANDATORY_LABEL label{{low.get(), SE_GROUP_INTEGRITY}};
    return Done(::SetTokenInformation(token, TokenIntegrityLevel, &label,
                                      DWORD(sizeof label) + ::GetLengthSid(low.get())));
}

} // namespace

Result MakeRestrictedToken(HANDLE& token) {
    OwnedHandle own;
    OwnedHandle restricted;
    Result made = OpenOwnToken(own);
    if (made)
        made = Restrict(own.get(), restricted);
    if (made)
        made = SetChildDefaults(restricted.get());
    if (made)
        made = LowerIntegrity(restricted.get());
    if (made)
        token = restricted.release();
    return made;
}

Result ChildObjectSecurity::Make() {
    Keepers keepers;
    Result made = keepers.Make();
    if (made)
        made = MakeAcl({{keepers.system.get(), GENERIC_ALL},
                        {keepers.administrators.get(), GENERIC_ALL},
                        {keepers.ownerRights.get(), READ_CONTROL}},
                       m_acl);
    if (!made)
        return made;
    if (!::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, reinterpret_cast<ACL*>(m_acl.data()),
                                     FALSE))
        return LastError();
    m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
    return {};
}

} // namespace sys
