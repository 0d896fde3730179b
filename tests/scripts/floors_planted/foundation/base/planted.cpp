#include "foundation/base/json.h"
#include "app/utils/utils.h"
