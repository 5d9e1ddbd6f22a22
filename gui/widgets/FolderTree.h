#pragma once

class QFileSystemModel;
class QTreeView;

// The folders of the whole file system as one tree of names, without size, type or date
// columns: the folder list of the open-set, copy-set and retrieval windows.
void showFoldersOnly(QTreeView& tree, QFileSystemModel& folders);
