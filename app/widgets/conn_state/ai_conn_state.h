#pragma once

#include <QString>

// Whether the current AI engine answers; the order is part of the design.
enum class AIConnState { connected, disconnected, connecting };

// "AIConnState." followed by the value's name.
QString aiConnStateText(AIConnState state);
