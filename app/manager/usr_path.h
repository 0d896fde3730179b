#pragma once

#include <QString>

// The user folder that holds every JSON store: the application-data folder + "/Usr".
QString usrPath();
