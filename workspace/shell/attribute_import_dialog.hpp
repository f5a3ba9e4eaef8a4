#pragma once
// "Import attributes…": the categories of another project with what is new in each, the
// conflicts with a resolution each (and one for all), and the import as one undo step.
#include <QDialog>
#include <set>
#include <string>
#include <vector>

#include "workspace/doc/attribute_import.hpp"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace harv {

class ProjectFiles;
class Store;

class AttributeImportDialog : public QDialog {
 public:
  // `sourceName` is the file name shown in the title.
  AttributeImportDialog(const Project& mine, const Project& theirs, const std::string& sourceName,
                        QWidget* parent = nullptr);

  std::set<std::string> categories() const;
  Resolutions resolutions() const;
  // Sets every conflict's resolution (the "all" choice).
  void resolveAll(Resolution resolution);
  QTableWidget& conflicts() { return *table_; }

 private:
  void refreshConflicts();

  const Project mine_, theirs_;
  std::vector<std::pair<std::string, QCheckBox*>> boxes_;
  std::vector<ImportConflict> shown_;
  QTableWidget* table_ = nullptr;
  QComboBox* all_ = nullptr;
};

// The whole command: the file chooser "Import attributes from…", the dialog, the import;
// the message is flashed.
void importAttributesCommand(QWidget* parent, Store& store, ProjectFiles& files);

}  // namespace harv
