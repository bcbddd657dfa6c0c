// Must fail the build's include check: a path through ".." reaches the jobs above the windows.
#include "ui/session.h"
#include "../jobs/image_to_text.h"
