#include "platform/math.h"
