#include "./json.h"
#include "../../app/utils/utils.h"
