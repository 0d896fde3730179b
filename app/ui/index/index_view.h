#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/entity/image_list_item.h"
#include "app/ui/index/generate_button.h"
#include "app/ui/index/index_state.h"
#include "app/widgets/reorderable_grid/reorderable_entity.h"
#include "app/widgets/ui_services/dialog_layer.h"
#include "app/widgets/ui_services/hotkey_service.h"

class AIPanelManager;
class IndexBloc;
class ImageGenItemPage;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
struct GenerationRun;

namespace widgets {
class AIConnStateView;
class DropdownBtn;
class LoadingPageWrapper;
class ReorderableBuilder;
class ReorderableGridView;
class TextView;
}  // namespace widgets

// The index screen: every IndexState the bloc emits is drawn together with the window's generation
// panel. The controls either add an event to the bloc or write the panel's parameters and ask the
// bloc to emit again. The widgets are made once and brought up to date on every emission, so a
// field being typed into keeps its focus and a tile keeps its loaded picture.
class IndexView : public QWidget {
  Q_OBJECT
 public:
  // The thirteen rows of the list, top to bottom.
  enum class Slot {
    enginePanel,
    divider1,
    operationPanel,
    divider2,
    targetPanel,
    amplifyPanel,
    promptPanel,
    sizePanel,
    divider3,
    advancedRow,
    divider4,
    againRow,
    resultGrid,
  };
  static constexpr int kSlotCount = 13;
  // Whether a row shows for an operation.
  static bool isSlotShown(Slot slot, AIOperateKey operation);

  explicit IndexView(IndexBloc& bloc, QWidget* parent = nullptr);
  ~IndexView() override;

  // Asks the bloc to emit its state again.
  void refresh();

  QWidget* slotWidget(Slot slot) const;
  QLineEdit* widthField() const { return widthField_; }
  QLineEdit* heightField() const { return heightField_; }
  QPlainTextEdit* promptField() const { return promptField_; }
  QPlainTextEdit* negativePromptField() const { return negativePromptField_; }
  // The open question whether to cancel a generation; 0 when none is open.
  DialogId cancelQuestion() const { return cancelQuestion_; }
  // The control on show in the bottom area.
  QWidget* generateButton() const { return generateButton_; }
  const GenerateButtonLook& generateButtonLook() const { return buttonLook_; }
  QWidget* tipBar() const { return tipBar_; }
  widgets::ReorderableBuilder* resultGrid() const { return gridBuilder_; }
  // The tiles on show, in the order of the result list.
  std::vector<ImageGenItemPage*> tiles() const;
  HotkeyService::Id hotkeyId() const { return hotkeyId_; }

  // Applies the grid's moves to the panel's result list, in order.
  static void applyMoves(std::vector<ImageListItem>& list, const QList<widgets::OrderUpdateEntity>& moves);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Built once.
  QWidget* buildContent();
  QWidget* buildEnginePanel();
  QWidget* buildOperationPanel();
  QWidget* buildTargetPanel();
  QWidget* buildAmplifyPanel();
  QWidget* buildPromptPanel();
  QPlainTextEdit* buildPromptInput(bool negative);
  QWidget* buildSizePanel();
  QLineEdit* buildSizeField(bool isWidth);
  QWidget* buildAdvancedRow();
  QWidget* buildAgainRow();
  QWidget* buildResultGrid();
  QWidget* buildBottomArea();
  QWidget* divider();
  void _hotKeyinit();

  // Every emission.
  void build();
  void updateEnginePanel(const IndexState& state);
  void updateInputs(const IndexState& state);
  void updateResults(const IndexState& state);
  void updateBottomArea(const IndexState& state);
  void layoutBottomArea();
  void fitGridHeight();

  // User actions.
  void onSizeEdited(bool isWidth, const QString& edited);
  void onPromptEdited(bool negative);
  void clearPrompt();
  void selectPromptType(PromptType type);
  void toggleFollowSelection();
  void onGenerateTap(GenerateButtonLook::Form form);
  void closeStaleCancelQuestion();
  void onAgainTap();
  void openEngineList();
  void openHelp();
  void onReorder(const QList<widgets::OrderUpdateEntity>& moves);

  IndexBloc& bloc_;
  AIPanelManager& panel_;
  std::shared_ptr<IndexState> state_;
  HotkeyService::Id hotkeyId_ = 0;

  widgets::LoadingPageWrapper* wrapper_ = nullptr;
  QWidget* content_ = nullptr;
  QScrollArea* list_ = nullptr;
  std::map<Slot, QWidget*> slots_;

  // Engine panel.
  QWidget* connectInvite_ = nullptr;
  QWidget* engineBar_ = nullptr;
  widgets::TextView* engineName_ = nullptr;
  widgets::AIConnStateView* connState_ = nullptr;
  // Operation, magnification.
  widgets::DropdownBtn* operationDropdown_ = nullptr;
  widgets::DropdownBtn* amplifyDropdown_ = nullptr;
  // Prompt.
  QWidget* positiveTab_ = nullptr;
  QWidget* negativeTab_ = nullptr;
  QWidget* promptEditorButton_ = nullptr;
  QPlainTextEdit* promptField_ = nullptr;
  QPlainTextEdit* negativePromptField_ = nullptr;
  bool syncingText_ = false;
  // Size.
  QWidget* followCheck_ = nullptr;
  QLineEdit* widthField_ = nullptr;
  QLineEdit* heightField_ = nullptr;
  // Results.
  QWidget* againButton_ = nullptr;
  QWidget* gridPlaceholder_ = nullptr;
  widgets::ReorderableBuilder* gridBuilder_ = nullptr;
  widgets::ReorderableGridView* gridView_ = nullptr;
  std::map<QString, QPointer<ImageGenItemPage>> tiles_;
  // Bottom area.
  QWidget* bottomArea_ = nullptr;
  QVBoxLayout* bottomLayout_ = nullptr;
  QWidget* tipBar_ = nullptr;
  widgets::TextView* tipText_ = nullptr;
  QWidget* tipLink_ = nullptr;
  widgets::TextView* tipLinkText_ = nullptr;
  QWidget* buttonHolder_ = nullptr;
  QWidget* generateButton_ = nullptr;
  GenerateButtonLook buttonLook_;
  bool hasButtonLook_ = false;
  // The cancel question and the generation it asks about.
  DialogId cancelQuestion_ = 0;
  std::weak_ptr<const GenerationRun> cancelQuestionRun_;
};
