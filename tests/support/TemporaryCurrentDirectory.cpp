/*
 * Saves the current directory before entering the temporary one; the members' declaration order
 * ensures this.
 */
#include "TemporaryCurrentDirectory.h"

#include <QDir>

TemporaryCurrentDirectory::TemporaryCurrentDirectory()
    : saved_(QDir::currentPath()), entered_(isValid() && QDir::setCurrent(path()))
{
}

TemporaryCurrentDirectory::~TemporaryCurrentDirectory() { QDir::setCurrent(saved_); }
