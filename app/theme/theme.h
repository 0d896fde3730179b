#pragma once

#include <QRgb>

// The one place views take colours, radii and metrics from. Metrics are design units; views turn
// them into pixels with sd().
namespace theme {

// Every colour that more than one look uses. A look names these for what it shares and keeps only
// the colours that are its own, so a change of the product's colours is an edit here.
namespace palette {
constexpr QRgb transparent = 0x00000000;
constexpr QRgb white = 0xFFFFFFFF;

constexpr QRgb textPrimary = white;
// White at 70 % opacity: notes under fields and the body of the share dialog.
constexpr QRgb textNote = 0xB3FFFFFF;
// White at 60 % opacity: column titles, account details and other second-rank text.
constexpr QRgb textSecondary = 0x99FFFFFF;
// White at half opacity: placeholders, hints and version lines.
constexpr QRgb textHint = 0x80FFFFFF;
// Hints on the darkest pages, where white at half opacity reads too faint; also the off switch.
constexpr QRgb textHintSolid = 0xFF8A8A8A;
// The grey pill's text and whatever is not the current choice.
constexpr QRgb textInactive = 0xFF696969;
constexpr QRgb link = 0xFF2AC4F9;

// The grey of the main window's pages and of every dialog panel.
constexpr QRgb pageBackground = 0xFF535353;
// Fields, menus and rows raised on the page.
constexpr QRgb fieldFill = 0xFF414141;
// Set below the page: tips, chips, the chosen navigation box and tab, empty placeholders.
constexpr QRgb sunkenFill = 0xFF2F2F2F;
// Bars and boxes set into a panel: the tab bar of the creative windows, the prompt result box.
constexpr QRgb insetFill = 0xFF3A3A3A;
// Where a picture is still to come; also the dark text on white search fields.
constexpr QRgb placeholderFill = 0xFF333333;
// Title bars and the help strips below the settings.
constexpr QRgb barFill = 0xFF424242;
// The secondary button and the frames and tracks drawn in its grey.
constexpr QRgb secondaryButton = 0xFF737373;
// The list tool windows (Photoshop list, hotkeys) and the engine cards.
constexpr QRgb windowBackground = 0xFF2B2C31;
// Tiles and row lines on the list windows' background.
constexpr QRgb windowTile = 0xFF3C3D43;
// The page of the picture tool windows; also the main frame's divider line.
constexpr QRgb workspaceBackground = 0xFF2B2B2B;
// Borders and dividers of the picture tool windows' panes, and the style tiles.
constexpr QRgb paneEdge = 0xFF4A4A4A;

// The primary gradient, left to right: pill buttons, progress and chosen picture tiles.
constexpr QRgb primaryStart = 0xFF04F1F4;
constexpr QRgb primaryEnd = 0xFF5A87FE;
// The grey pill of a cancel or second choice, top to bottom.
constexpr QRgb negativeStart = 0xFFFAFAFA;
constexpr QRgb negativeEnd = 0xFFC3C3C3;
// The accent gradient: frames of the current or chosen entry, the prompt editor's chosen words.
constexpr QRgb accentStart = 0xFF00F7F4;
constexpr QRgb accentEnd = 0xFF5D84FF;
// Busy dots, switches that are on, ticked boxes and progress fills.
constexpr QRgb activeIndicator = 0xFF39B0FA;
// The hovered or chosen row of a menu or dropdown, and spinners drawn to match it.
constexpr QRgb menuHighlight = 0xFF3AB0FA;
// Black at the opacity of a surface raised by 8.
constexpr QRgb menuShadow = 0x3D000000;
constexpr QRgb scrollThumb = 0xFFE0E0E0;
// Black at half opacity over windows and pictures: masks, hover veils, banners.
constexpr QRgb scrim = 0x80000000;
}  // namespace palette

namespace colors {
constexpr QRgb transparent = palette::transparent;
constexpr QRgb white = palette::white;
// Black at 80 % opacity.
constexpr QRgb toastBackground = 0xCC000000;
constexpr QRgb toastText = palette::textPrimary;
constexpr QRgb dialogMask = palette::scrim;
constexpr QRgb loadingDots = palette::activeIndicator;

// Pill buttons.
constexpr QRgb primaryGradientStart = palette::primaryStart;
constexpr QRgb primaryGradientEnd = palette::primaryEnd;
constexpr QRgb negativeGradientStart = palette::negativeStart;
constexpr QRgb negativeGradientEnd = palette::negativeEnd;
constexpr QRgb negativeButtonText = palette::textInactive;

// Connection state of the current engine.
constexpr QRgb connConnected = 0xFF00D40A;
constexpr QRgb connDisconnected = 0xFFE03E4E;
constexpr QRgb connConnecting = 0xFFEAEAEA;
constexpr QRgb connStateText = palette::textHint;

// Menus and their hovered rows.
constexpr QRgb menuFill = palette::fieldFill;
constexpr QRgb menuHighlight = palette::menuHighlight;
constexpr QRgb menuShadow = palette::menuShadow;
constexpr QRgb scrollThumb = palette::scrollThumb;

// Loading, empty, error and time-out views of pages and lists.
constexpr QRgb stateBackground = palette::pageBackground;
constexpr QRgb listLoadingDots = 0xFFFD4965;
constexpr QRgb pullRefreshText = 0xFF03A9F4;

// The hover tip of settings titles.
constexpr QRgb tipFill = palette::sunkenFill;
// Black at 20 % opacity.
constexpr QRgb tipShadow = 0x33000000;

// Title bars.
constexpr QRgb barFill = palette::barFill;
// The main bar without a colour of its own.
constexpr QRgb mainBarDefault = palette::scrim;
}  // namespace colors

namespace radii {
constexpr double toast = 16;
constexpr double menu = 4;
constexpr double tip = 5;
// Larger than any button is high, so every button is a pill.
constexpr double pill = 50;
// Text fields, key cells and dropdown boxes.
constexpr double field = 5;
// The picture tiles of the history and style strips.
constexpr double pictureTile = 6;
}  // namespace radii

namespace metrics {
constexpr double toastMaxWidth = 360;
constexpr double toastBottomMargin = 50;
constexpr double toastPaddingH = 16;
constexpr double toastPaddingV = 10;
constexpr double centerToastPaddingH = 12;
constexpr double centerToastPaddingV = 8;
constexpr double toastFontSize = 16;
// Line height as a multiple of the font size.
constexpr double toastLineHeight = 0.9;
constexpr double loadingSize = 30;

// Text sizes in logical pixels when a style leaves them unset.
constexpr double defaultFontSize = 14;

// The two-layer button: the border layer is this much larger than the button, the fill layer this
// much smaller, and the text keeps this much of the width free.
constexpr double commonButtonLayerDelta = 3;
constexpr double commonButtonTextInset = 30;
// Shadows of solid pills reach this far past the edge.
constexpr double buttonShadowSpread = 1;
constexpr double buttonEdgeThin = 1;
constexpr double buttonEdgeWide = 2;
constexpr double primaryButtonFontSize = 20;
// How wide the gradient frame of a chosen picture tile is.
constexpr double pictureTileFrame = 2;

constexpr double connDotSize = 10;
constexpr double connLoadingSize = 14;
constexpr double connGap = 5;
constexpr double connFontSize = 16;

// The compact string picker of the settings panels.
constexpr double dropdownFontSize = 16;
constexpr double dropdownPaddingLeft = 13;
constexpr double dropdownPaddingRight = 14;
constexpr double dropdownPaddingV = 8;
constexpr double dropdownArrowSize = 24;
constexpr double menuRowHeight = 40;
// How far the menu's shadow reaches past its box.
constexpr double menuShadowReach = 8;
constexpr double scrollThumbThickness = 5;

constexpr double pageLoadingSize = 30;
constexpr double listLoadingSize = 80;
constexpr double footerLoadingSize = 40;
constexpr double stateImageTextGap = 20;
constexpr double stateTextButtonGap = 40;
constexpr double stateTextSize = 16;
constexpr double stateButtonWidth = 220;
constexpr double stateButtonHeight = 72;
constexpr double stateButtonTextSize = 30;
constexpr double errorImageWidth = 159;
constexpr double errorImageHeight = 190;
constexpr double timeoutImageWidth = 193;
constexpr double timeoutImageHeight = 148;
constexpr double emptyImageWidth = 158;
constexpr double emptyImageHeight = 144;
constexpr double emptyIconSize = 44;
// Logical pixels: the pull-down header is not scaled.
constexpr int pullHeaderHeight = 60;
constexpr double footerHeight = 110;
constexpr double footerBottomInset = 10;
constexpr double footerTextSize = 24;
constexpr double footerLoadingGap = 20;

constexpr double tipTitleFontSize = 16;
constexpr double tipTitleGap = 5;
constexpr double tipIconSize = 16;
constexpr double tipFontSize = 12;
constexpr double tipPadding = 7;
constexpr double tipScreenMargin = 13;
constexpr double tipShadowBlur = 2;
// How far below the icon's centre the tip starts.
constexpr double tipVerticalOffset = 16;

constexpr double mainBarHeight = 20;
constexpr double mainBarConsoleIcon = 14;
constexpr double mainBarIconMargin = 20;
constexpr double mainBarFoldWidth = 16;
constexpr double mainBarFoldHeight = 14;
constexpr double mainBarCloseIcon = 16;
constexpr double mainBarClosePadding = 16;
constexpr double subBarSpacer = 12;
constexpr double subBarSpacerMargin = 16;
constexpr double subBarTitleSize = 18;
constexpr double subBarIcon = 16;
constexpr double subBarIconMargin = 10;
constexpr double dialogBarHeight = 20;
constexpr double dialogBarCloseIcon = 12;
constexpr double dialogBarCloseMargin = 16;
// Logical pixels: the ball keeps its size on every screen.
constexpr int floatingBallSize = 70;
// Logical pixels: the main window while the ball shows, and back as a window.
constexpr double floatingWindowSize = 100;
}  // namespace metrics

// The list tool windows (engines, Photoshop installs, hotkeys): cards or rows on the dark window
// background and an add button below them.
namespace list_window {
constexpr double margin = 10;
constexpr double cardSpacing = 10;
constexpr double cardRadius = 7;
constexpr double cardNameSize = 14;
// The line under the name: an engine's host, an install's path.
constexpr double cardDetailSize = 12;
constexpr double editIconSize = 14;
constexpr double addButtonSideInset = 155;
constexpr double addButtonHeight = 50;
constexpr double addButtonTextSize = metrics::primaryButtonFontSize;

// The lists' thin scroll bar on the dark page.
inline constexpr char scrollBarStyle[] =
    "QScrollBar:vertical{background:transparent;width:6px;margin:0;}"
    "QScrollBar::handle:vertical{background:rgba(255,255,255,70);border-radius:3px;min-height:24px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";
}  // namespace list_window

// The index screen of the main window: its panels, result tiles and generate button.
namespace index {

namespace colors {
constexpr QRgb page = palette::pageBackground;
// The fields, the result tiles and the empty part of the progress bar.
constexpr QRgb field = palette::fieldFill;
constexpr QRgb separator = 0xFF3F3F3F;
constexpr QRgb tabHighlight = palette::sunkenFill;
// The tip bar above the generate button sits darker than the page.
constexpr QRgb tipBar = 0xFF3B3B3B;
constexpr QRgb text = palette::textPrimary;
// Placeholders and disabled size fields.
constexpr QRgb hint = palette::textHint;
constexpr QRgb link = palette::link;
// Over a hovered tile.
constexpr QRgb tileOverlay = palette::scrim;
constexpr QRgb progressStart = palette::primaryStart;
constexpr QRgb progressEnd = palette::primaryEnd;
}  // namespace colors

namespace metrics {
constexpr double pagePaddingH = 30;
constexpr double pagePaddingTop = 16;
constexpr double listEndSpace = 80;
constexpr double rowGap = 10;
constexpr double titleGap = 8;
constexpr double titleSize = 16;
constexpr double magnificationTitleSize = 20;
constexpr double textSize = 16;
constexpr double engineBarHeight = 42;
constexpr double settingsIcon = 26;
constexpr double dividerHeight = 2;
constexpr double fieldHeight = 42;
constexpr double amplifyHeight = 58;
constexpr double fieldRadius = radii::field;
constexpr double menuWidth = 500;
constexpr double menuMaxHeight = 300;
constexpr double promptBoxHeight = 150;
constexpr double promptTabHeight = 42;
constexpr double promptTabWidth = 80;
constexpr double promptButtonWidth = 137;
constexpr double promptButtonHeight = 42;
constexpr double promptButtonLogo = 18;
constexpr double promptClearHeight = 21;
constexpr int promptTooltipDelayMs = 1000;
constexpr double checkIcon = 18;
constexpr double sizeFieldWidth = 90;
constexpr double sizeFieldHeight = 36;
constexpr double arrowIcon = 16;
constexpr double againIcon = 18;
constexpr double tile = 203;
// The picture in the empty result placeholder.
constexpr double placeholderIcon = 34;
constexpr double tileRadius = 10;
constexpr double tileInsertIcon = 32;
constexpr double tileInsertGap = 15;
constexpr double tileInsertText = 16;
constexpr double tileInsertLetterSpacing = 1;
constexpr double tileSmallIcon = 22;
constexpr double tileIconInset = 10;
constexpr double gridSpacing = 10;
constexpr double tipBarHeight = 40;
constexpr double tipBarText = 16;
constexpr double tipBarLinkGap = 12;
constexpr double buttonWidth = 320;
constexpr double progressWidth = 350;
constexpr double buttonHeight = 50;
constexpr double buttonBottom = 15;
constexpr double buttonTextSize = theme::metrics::primaryButtonFontSize;
constexpr double buttonLoading = 20;
constexpr double buttonLoadingGap = 5;
}  // namespace metrics

}  // namespace index
// The main window's frame: title bar, navigation menu, no-engine page and mask.
namespace frame {
namespace colors {
constexpr QRgb background = palette::pageBackground;
constexpr QRgb divider = palette::workspaceBackground;
constexpr QRgb navMenu = palette::fieldFill;
constexpr QRgb navSelected = palette::sunkenFill;
// White at 30 % opacity.
constexpr QRgb navVersion = 0x4DFFFFFF;
constexpr QRgb emptyText = palette::textPrimary;
constexpr QRgb versionText = palette::textHint;
constexpr QRgb footerLine = 0xFF6A6A6A;
}  // namespace colors

namespace metrics {
constexpr double dividerTop = 20;
constexpr double dividerHeight = 2;
constexpr double bodyTop = 22;
constexpr double navWidth = 48;
constexpr double navBox = 32;
constexpr double navIcon = 20;
constexpr double navTop = 12;
constexpr double navGap = 12;
constexpr double navBoxRadius = 6;
constexpr double navVersionSize = 10;
constexpr double navVersionBottom = 12;
constexpr double logoWidth = 300;
constexpr double logoHeight = 150;
constexpr double emptyIcon = 44;
constexpr double emptyIconGap = 10;
constexpr double emptyTextSize = 16;
constexpr double emptyTextGap = 30;
constexpr double connectHeight = 49;
constexpr double connectInset = 35;
constexpr double connectTextSize = theme::metrics::primaryButtonFontSize;
constexpr double footerLine = 1;
constexpr double footerLogoWidth = 120;
constexpr double footerLogoHeight = 30;
constexpr double footerPadding = 12;
constexpr double versionSize = 12;
constexpr double versionInset = 12;
}  // namespace metrics
}  // namespace frame

// The settings screen.
namespace settings {
namespace colors {
constexpr QRgb background = palette::pageBackground;
constexpr QRgb rowFill = palette::fieldFill;
constexpr QRgb title = palette::textPrimary;
constexpr QRgb secondary = palette::textSecondary;
constexpr QRgb signOutFill = palette::secondaryButton;
constexpr QRgb switchOn = palette::activeIndicator;
constexpr QRgb switchOff = palette::textHintSolid;
}  // namespace colors

namespace metrics {
constexpr double sidePadding = 16;
constexpr double topPadding = 24;
constexpr double logoSize = 56;
constexpr double logoGap = 14;
constexpr double nameSize = 20;
constexpr double uidSize = 14;
constexpr double lineGap = 6;
constexpr double blockGap = 24;
constexpr double rowHeight = 52;
constexpr double rowGap = 10;
constexpr double rowRadius = 8;
constexpr double rowPadding = 16;
constexpr double rowTextSize = 16;
constexpr double arrowSize = 16;
constexpr double arrowGap = 8;
constexpr double switchWidth = 40;
constexpr double switchHeight = 22;
constexpr double signOutWidth = 200;
constexpr double signOutHeight = 44;
constexpr double signOutTextSize = 18;
constexpr double signOutGap = 24;
}  // namespace metrics
}  // namespace settings

// The shared dialogs: panels on a dark grey, white text, the primary gradient and the link blue.
namespace dialog {

namespace colors {
constexpr QRgb panel = palette::pageBackground;
constexpr QRgb field = palette::fieldFill;
constexpr QRgb text = palette::textPrimary;
constexpr QRgb hint = palette::textHint;
constexpr QRgb shareText = palette::textNote;
constexpr QRgb link = palette::link;
constexpr QRgb secondaryButton = palette::secondaryButton;
constexpr QRgb progressTrack = 0xFF999999;
constexpr QRgb progressBar = palette::link;
// Black at 38 % opacity: the share dialog's lighter mask.
constexpr QRgb shareMask = 0x60000000;
}  // namespace colors

// Spacing every dialog panel shares.
namespace metrics {
constexpr double paddingTop = 20;
constexpr double paddingBottom = 24;
constexpr double paddingSide = 20;
constexpr double closeIconInset = 12;
constexpr double gapAfterTitle = 14;
constexpr double gapAfterText = 20;
constexpr double gapBeforeLink = 14;
constexpr double linkSize = 16;
// The width most dialog panels have.
constexpr double panelWidth = 328;
constexpr double radius = 8;
constexpr double closeIconSize = 15;
// Fields, rows and buttons of a dialog are this high.
constexpr double controlHeight = 44;
constexpr double buttonTextSize = theme::metrics::primaryButtonFontSize;
constexpr double primaryButtonWidth = 187;
constexpr double primaryButtonHeight = controlHeight;
constexpr double primaryButtonTextSize = buttonTextSize;
// Each of two buttons side by side.
constexpr double pairedButtonWidth = 133;
constexpr double fieldRadius = radii::field;
}  // namespace metrics

// The two sizes of the confirmation dialog.
struct CenterDialogMetrics {
  double panelWidth;
  double radius;
  double titleSize;
  double messageSize;
  double buttonWidth;
  double buttonHeight;
  double buttonTextSize;
  double buttonGap;
};
constexpr CenterDialogMetrics centerSmall{metrics::panelWidth, 18, 23, 18, 132, metrics::controlHeight, 18, 24};
constexpr CenterDialogMetrics centerLarge{380, 10, 20, 16, metrics::pairedButtonWidth, 46, metrics::buttonTextSize, 20};

// The three Photoshop dialogs.
namespace ps {
constexpr double radius = metrics::radius;
constexpr double closeIconSize = metrics::closeIconSize;
constexpr double noPsWidth = metrics::panelWidth;
constexpr double noPsTitleSize = 20;
constexpr double noPsTextSize = 16;
constexpr double noPsTextWidth = 301;
constexpr double pathBoxWidth = 300;
constexpr double pathBoxHeight = metrics::controlHeight;
constexpr double pathTextSize = 14;
constexpr double pathPaddingLeft = 12;
constexpr double fileIconWidth = 20;
constexpr double fileIconHeight = 17;
constexpr double fileIconInset = 12;
constexpr double openWidth = 380;
constexpr double titleSize = 26;
constexpr double openTextSize = 16;
constexpr double textWidth = 300;
constexpr double dropdownWidth = 340;
constexpr double dropdownHeight = metrics::controlHeight;
constexpr double dropdownTextSize = 20;
constexpr double pluginTextSize = 18;
}  // namespace ps

// The help and failure dialogs: the failure dialog and the large help dialog share the first set.
struct HelpDialogMetrics {
  double width;
  double height;
  double radius;
  double closeIconSize;
  double titleSize;
  double textSize;
  double textWidth;
  double buttonWidth;
  double buttonHeight;
  double buttonTextSize;
  double paddingTop;
  double paddingBottom;
};
constexpr HelpDialogMetrics helpLarge{metrics::panelWidth,
                                      250,
                                      metrics::radius,
                                      metrics::closeIconSize,
                                      26,
                                      18,
                                      250,
                                      metrics::primaryButtonWidth,
                                      metrics::primaryButtonHeight,
                                      metrics::primaryButtonTextSize,
                                      16,
                                      24};
constexpr HelpDialogMetrics helpSmall{218, 166, 5, 10, 17, 12, 166, 124, 29, 8, 12, 14};
constexpr double helpLargeTitleLineHeight = 1.2;
constexpr double helpLargeTextLineHeight = 1.5;
constexpr double helpMinGap = 5;

namespace upgrade {
constexpr double radius = 10;
constexpr double sideMargin = 50;
constexpr double logoWidth = 300;
constexpr double logoHeight = 150;
constexpr double titleSize = 20;
constexpr double infoSize = 16;
constexpr double progressHeight = 12;
constexpr double progressTextSize = 12;
constexpr double progressSideMargin = 40;
constexpr double buttonWidth = metrics::pairedButtonWidth;
constexpr double buttonHeight = metrics::controlHeight;
constexpr double buttonTextSize = metrics::buttonTextSize;
constexpr double buttonGap = 10;
}  // namespace upgrade

namespace share {
constexpr double width = metrics::panelWidth;
constexpr double radius = metrics::radius;
constexpr double closeIconSize = metrics::closeIconSize;
constexpr double logoWidth = 92;
constexpr double logoHeight = 108;
constexpr double titleSize = 24;
constexpr double contextSize = 18;
constexpr double contextWidth = 260;
constexpr double fieldWidth = 278;
constexpr double fieldHeight = 60;
constexpr double fieldRadius = 8;
constexpr double fieldTextSize = 16;
constexpr double fieldPadding = 8;
constexpr double buttonTextSize = 16;
}  // namespace share

namespace lang {
constexpr double width = metrics::panelWidth;
constexpr double height = 285;
constexpr double radius = metrics::radius;
constexpr double titleSize = 20;
constexpr double rowWidth = 300;
constexpr double rowHeight = metrics::controlHeight;
constexpr double rowRadius = 8;
constexpr double rowGap = 12;
constexpr double rowIconSize = 16;
constexpr double rowPaddingLeft = 14;
constexpr double rowIconGap = 10;
constexpr double rowTextSize = 16;
constexpr double buttonWidth = metrics::pairedButtonWidth;
constexpr double buttonHeight = metrics::controlHeight;
constexpr double buttonTextSize = metrics::buttonTextSize;
}  // namespace lang

}  // namespace dialog

// The main window's start-up and login screens.
namespace splash {
constexpr double logoWidth = 200;
constexpr double logoHeight = 150;
// The progress box, from the window's top left corner.
constexpr double progressLeft = 10;
constexpr double progressTop = 50;
constexpr double progressBox = 60;
constexpr double progressTextSize = 14;
}  // namespace splash

namespace login {
constexpr QRgb error = 0xFFFC625A;
constexpr QRgb link = palette::link;
constexpr QRgb label = palette::textPrimary;
// White at 12 % opacity: the fields over the poster.
constexpr QRgb fieldFill = 0x1FFFFFFF;
constexpr QRgb fieldText = palette::textPrimary;
// White at 40 % opacity.
constexpr QRgb fieldHint = 0x66FFFFFF;
constexpr QRgb note = palette::textNote;
constexpr QRgb testLogin = 0xFF8FD3FF;
constexpr double columnWidth = 416;
constexpr double gapBeforeLogo = 79;
constexpr double logoWidth = 165;
constexpr double logoHeight = 198;
constexpr double gapAfterLogo = 11;
constexpr double labelSize = 16;
constexpr double gapAfterLabel = 8;
constexpr double fieldHeight = 44;
constexpr double fieldRadius = 8;
constexpr double fieldPaddingH = 14;
constexpr double fieldTextSize = 16;
constexpr double eyeIconSize = 20;
constexpr double warnIconSize = 14;
constexpr double warnGap = 6;
constexpr double noteSize = 13;
constexpr double noteRowHeight = 24;
constexpr double gapBetweenFields = 10;
constexpr double gapBeforeButton = 51;
constexpr double buttonHeight = 50;
constexpr double gapAfterButton = 20;
constexpr double registerSize = 14;
constexpr double testLoginSize = 32;
}  // namespace login

}  // namespace theme
