#include "hotkey_bloc.h"
#include "../../../foundation/base/json.h"
#include "../../ui/index/index_bloc.h"
#include <QWidget>
