#pragma once

#include "app/widgets/fonts/font_style.h"
