/*
 * Counts uses without recording who holds them; removals at zero are ignored.
 */
#include "platform/ui/core/LSharable.h"

void LSharable::AddUser(void*) { ++fUseCount; }

void LSharable::RemoveUser(void*) {
  if (fUseCount > 0 && --fUseCount == 0) NoMoreUsers();
}

void LSharable::NoMoreUsers() { delete this; }
