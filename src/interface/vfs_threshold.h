// The VFS threshold: a setting the host may store; no computation reads it.
#ifndef SPEKTREL_INTERFACE_VFS_THRESHOLD_H
#define SPEKTREL_INTERFACE_VFS_THRESHOLD_H

namespace spektrel {

float CurrentVfsThreshold();

}  // namespace spektrel

#endif
