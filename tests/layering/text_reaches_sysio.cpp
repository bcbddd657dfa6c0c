// Must not compile: the text rules are the bottom layer and see no other, not even the system calls.
#include "text/utf8.h"
#include "sysio/io_status.h"
