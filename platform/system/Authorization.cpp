/*
 * Keeps authorization references as sets of granted right names. AuthorizationCreate and
 * AuthorizationCopyRights check their flags and leave the decision to Copy, which looks in the set
 * and, when extending, asks UserHoldsRight. A reference lives from a successful create until
 * AuthorizationFree, and gLive counts those alive.
 */
#include "platform/system/Authorization.h"

#include <unistd.h>

#include <set>
#include <string>

#include "platform/system/AdminPolicy.h"

struct AuthorizationOpaqueRef {
  std::set<std::string> granted;
};

namespace {

long gLive = 0;

constexpr AuthorizationFlags kKnownFlags =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPartialRights |
    kAuthorizationFlagDestroyRights | kAuthorizationFlagPreAuthorize;

OSStatus Copy(AuthorizationRef ref, const AuthorizationRights* rights, AuthorizationFlags flags) {
  // Asking for no rights succeeds, which is how a caller creates an empty reference to extend
  // later.
  if (rights == nullptr) return errAuthorizationSuccess;
  if (rights->count != 0 && rights->items == nullptr) return errAuthorizationInvalidSet;
  bool extend = (flags & kAuthorizationFlagExtendRights) != 0;
  bool partial = (flags & kAuthorizationFlagPartialRights) != 0;
  bool anyDenied = false;
  for (UInt32 i = 0; i < rights->count; ++i) {
    const char* name = rights->items[i].name;
    if (name == nullptr) return errAuthorizationInvalidSet;
    // A recorded right is not asked of the policy again, so a policy edit does not withdraw it
    // from a living reference.
    if (ref->granted.count(name) != 0) continue;
    if (extend && UserHoldsRight(getuid(), name)) {
      // Recorded at once, even if a later item is denied. Extending with A held and B not returns
      // errAuthorizationDenied, yet A stays in a reference passed to AuthorizationCopyRights. With
      // the partial flag the same call succeeds.
      ref->granted.insert(name);
      continue;
    }
    anyDenied = true;
  }
  return anyDenied && !partial ? errAuthorizationDenied : errAuthorizationSuccess;
}

}  // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment*,
                             AuthorizationFlags flags, AuthorizationRef* authorization) {
  if ((flags & ~kKnownFlags) != 0) return errAuthorizationInvalidFlags;
  if (authorization == nullptr && !(flags & kAuthorizationFlagDestroyRights)) {
    // Without a reference the rights can still be asked (and then dropped).
    AuthorizationOpaqueRef scratch;
    return Copy(&scratch, rights, flags);
  }
  // Also reached with a null out pointer when kAuthorizationFlagDestroyRights is set; the
  // reference is then deleted below and the count evened out.
  AuthorizationRef ref = new AuthorizationOpaqueRef;
  ++gLive;
  OSStatus status = Copy(ref, rights, flags);
  if (status != errAuthorizationSuccess) {
    delete ref;
    --gLive;
    if (authorization) *authorization = nullptr;
    return status;
  }
  if (authorization)
    *authorization = ref;
  else {
    delete ref;
    --gLive;
  }
  return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags) {
  if (authorization == nullptr) return errAuthorizationInvalidRef;
  // Bad flags return before the delete, so the reference stays alive and must still be freed.
  if ((flags & ~kKnownFlags) != 0) return errAuthorizationInvalidFlags;
  authorization->granted.clear();
  delete authorization;
  --gLive;
  return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights) {
  if (authorizedRights) *authorizedRights = nullptr;
  if (authorization == nullptr) return errAuthorizationInvalidRef;
  if ((flags & ~kKnownFlags) != 0) return errAuthorizationInvalidFlags;
  return Copy(authorization, rights, flags);
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char*, AuthorizationFlags,
                                            char* const*, void**) {
  if (authorization == nullptr) return errAuthorizationInvalidRef;
  return errAuthorizationToolExecuteFailure;
}

long LiveAuthorizationCount() { return gLive; }
