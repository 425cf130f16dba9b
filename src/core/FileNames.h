#pragma once

#include <QString>

// The full path of a file name as the system resolves it: a relative name is
// joined to the current directory. A current directory that has been removed
// is named by the last name it had; where not even that is known, the name
// stays as given.
QString ExpandFileName(const QString &fileName);
