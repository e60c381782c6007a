#include "devices/privileged/TAuthorizationRef.h"

#include <unistd.h>

#include <cstring>

#include "platform/system/AdminPolicy.h"

// When creation fails the reference stays null, which the destructor takes as nothing to free.
TAuthorizationRef::TAuthorizationRef() : fRef(nullptr) {
  if (AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &fRef) != errAuthorizationSuccess)
    fRef = nullptr;
}

TAuthorizationRef::~TAuthorizationRef() {
  if (fRef) AuthorizationFree(fRef, kAuthorizationFlagDefaults);
}

// Gives up the rights along with the reference, then clears the field so that the destructor does
// not free it a second time.
OSStatus TAuthorizationRef::Destroy() {
  OSStatus status = AuthorizationFree(fRef, kAuthorizationFlagDestroyRights);
  fRef = nullptr;
  return status;
}

OSStatus TAuthorizationRef::CopyRight(const char* right, const char* value, AuthorizationFlags flags) {
  // The length leaves out the closing NUL: "/bin/ls" gives 7, and a null value gives 0.
  AuthorizationItem item = {right, value ? std::strlen(value) : 0, const_cast<char*>(value), 0};
  AuthorizationRights rights = {1, &item};
  return AuthorizationCopyRights(fRef, &rights, nullptr, flags, nullptr);
}

Boolean TAuthorizationRef::AcquireRight(const char* right) {
  return CopyRight(right, nullptr, kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights) ==
         errAuthorizationSuccess;
}

Boolean TAuthorizationRef::HasRight(const char* right) {
  return CopyRight(right, nullptr, kAuthorizationFlagDefaults) == errAuthorizationSuccess;
}

OSStatus TAuthorizationRef::CopyAdminRight(const char* toolPath, Boolean interaction) {
  return CopyRight(kAuthorizationRightExecute, toolPath,
                   interaction ? kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights
                               : kAuthorizationFlagDefaults);
}

Boolean TAuthorizationRef::HasAdminRight(const char* toolPath) {
  return CopyAdminRight(toolPath, false) == errAuthorizationSuccess;
}

OSStatus TAuthorizationRef::ExecuteWithPrivileges(const char* toolPath, char* const* arguments) {
  return AuthorizationExecuteWithPrivileges(fRef, toolPath, kAuthorizationFlagDefaults, arguments, nullptr);
}

// Membership of the policy's admin group, however many groups the user has.
Boolean TAuthorizationRef::IsAdminUser() { return ::IsAdminUser(getuid()); }
