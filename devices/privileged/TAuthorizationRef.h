// A small holder of an Authorization Services reference, and the test
// whether the user is an administrator.
#pragma once

#include "platform/system/Authorization.h"

class TAuthorizationRef {
 public:
  TAuthorizationRef();
  ~TAuthorizationRef();
  TAuthorizationRef(const TAuthorizationRef&) = delete;
  TAuthorizationRef& operator=(const TAuthorizationRef&) = delete;

  OSStatus Destroy();
  Boolean AcquireRight(const char* right);
  Boolean HasRight(const char* right);
  OSStatus CopyAdminRight(const char* toolPath, Boolean interaction);
  Boolean HasAdminRight(const char* toolPath);
  OSStatus ExecuteWithPrivileges(const char* toolPath, char* const* arguments);
  static Boolean IsAdminUser();

  AuthorizationRef Get() const { return fRef; }

 private:
  OSStatus CopyRight(const char* right, const char* value, AuthorizationFlags flags);

  AuthorizationRef fRef;
};
