#pragma once

#include "TCanvas.h"
#include "TColor.h"
#include "Fonts.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class TADOTable;
class TDataSource;
class TDBGrid;

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// One column of the grid: the field it shows, its title and its width (the
// width of its section of the title row).
class TColumn {
public:
    TColumn(TDBGrid *grid, int index) : grid_(grid), index_(index) {}

    QString FieldName;
    struct {
        QString Caption;
    } Title;
    TAlignment Alignment = TAlignment::taLeftJustify;

    int Width() const;
    void SetWidth(int width);
    int Index() const { return index_; }  // the column's own number, whatever its position

private:
    TDBGrid *grid_;
    int index_;
};

// The grid's columns by position, the leftmost first; a column moved by the
// user is found at its new place.
class TDBGridColumns {
public:
    explicit TDBGridColumns(TDBGrid *grid) : grid_(grid) {}
    int Count() const;
    TColumn *Items(int position) const;

private:
    TDBGrid *grid_;
};

using TDrawColumnCellEvent =
    std::function<void(QObject *Sender, const QRect &Rect, int DataCol, TColumn *Column, TGridDrawState State)>;
using TDBGridClickEvent = std::function<void(TColumn *Column)>;

// A data-aware grid over a data source: a title row, one row per entry of the
// table's view, the current entry's row selected. Every data cell is drawn by
// the grid (fill and text 2 pixels in) and then handed to OnDrawColumnCell.
class TDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)
    Q_PROPERTY(uint FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(QStringList Columns READ ColumnsText WRITE SetColumnsText)
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(QString TitleFontName READ TitleFontName WRITE SetTitleFontName)
    Q_PROPERTY(int TitleFontHeight READ TitleFontHeight WRITE SetTitleFontHeight)
    Q_PROPERTY(uint TitleFontColor READ TitleFontColor WRITE SetTitleFontColor)
    Q_PROPERTY(bool TitleFontBold READ TitleFontBold WRITE SetTitleFontBold)
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *dataSource);
    TDBGridColumns *Columns() { return &columnsByPosition_; }
    TColumn *Column(int index) const { return columns_[size_t(index)].get(); }
    int ColumnCount() const { return int(columns_.size()); }
    int ColumnPosition(int index) const;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor color);
    QString FontName() const { return fontName_; }
    void SetFontName(const QString &name);
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);
    QFont TitleFont() const { return controlFont(titleFontName_, titleFontHeight_, titleFontBold_); }
    QString TitleFontName() const { return titleFontName_; }
    void SetTitleFontName(const QString &name);
    int TitleFontHeight() const { return titleFontHeight_; }
    void SetTitleFontHeight(int height);
    TColor TitleFontColor() const { return titleFontColor_; }
    void SetTitleFontColor(TColor color);
    bool TitleFontBold() const { return titleFontBold_; }
    void SetTitleFontBold(bool bold);

    // Valid while a data cell is drawn.
    TCanvas *Canvas() const { return canvas_; }
    void DefaultDrawColumnCell(const QRect &Rect, int DataCol, TColumn *Column, TGridDrawState State);
    TDrawColumnCellEvent OnDrawColumnCell;
    // Raised when the left button, pressed over a column's title, is released
    // over the same title (not at the end of a border drag).
    TDBGridClickEvent OnTitleClick;

    // The focus request: fails when the grid cannot take the focus.
    void SetFocus();

    // Typed characters do nothing in the grid: no search by the first letters.
    void keyboardSearch(const QString &) override {}

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class RowModel;
    class TitleRow;
    class CellPainter;

    // The rows of the table are shown: the row display switch is on and the table open.
    bool RowsShown() const;
    TADOTable *Table() const;
    void PaintDataCell(QPainter &painter, const QRect &rect, int row, int column);
    void PaintTitle(QPainter &painter, const QRect &rect, int column) const;

    QStringList ColumnsText() const;
    void SetColumnsText(const QStringList &columns);
    void Rebind();
    void Refresh(bool keepPlace);
    void ShowCurrent(bool bringIntoView);

    TDataSource *dataSource_ = nullptr;
    QPointer<TADOTable> table_;  // the one whose signals we follow
    std::vector<std::unique_ptr<TColumn>> columns_;
    TDBGridColumns columnsByPosition_{this};
    bool showingCurrent_ = false;
    bool rowsShown_ = false;
    QPoint hiddenPlace_;
    RowModel *model_;
    TColor color_ = clWhite;
    TColor fixedColor_ = 0x00C0C0C0;
    QString fontName_ = QStringLiteral("MS Sans Serif");
    int fontHeight_ = -11;
    QString titleFontName_ = QStringLiteral("MS Sans Serif");
    int titleFontHeight_ = -11;
    TColor titleFontColor_ = clWindowText;
    bool titleFontBold_ = false;
    TCanvas *canvas_ = nullptr;
};
