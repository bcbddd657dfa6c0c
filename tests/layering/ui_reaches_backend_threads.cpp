// Must not compile: the backends' shared thread code is theirs; the windows reach threads
// through the platform interface only.
#include "ui/session.h"
#include "platform/common/worker_threads.h"
