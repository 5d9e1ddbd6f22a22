/*
 * Sets a tree view to show every folder under the root as bare names, hiding the header and every
 * model column after the first.
 */
#include "gui/widgets/FolderTree.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

void showFoldersOnly(QTreeView& tree, QFileSystemModel& folders) {
    folders.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders.setRootPath("/");
    tree.setModel(&folders);
    for (int c = 1; c < folders.columnCount(); ++c) {
        tree.hideColumn(c);
    }
    tree.header()->hide();
}
