#pragma once

#include <QString>

// Whether the current AI engine answered its last connection check.
enum class AIConnState { connected, disconnected, connecting };

// "AIConnState.<name>", the form log lines use.
QString aiConnStateText(AIConnState state);
