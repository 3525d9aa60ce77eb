#include "xls/formula/Recalculation.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "xls/formula/Render.h"

namespace xls::formula {

namespace {

// Formula cells by sheet, column and row, so that an area, even one of whole
// columns, finds the formulas inside it without walking empty rows.
class FormulaIndex {
public:
    void add(const CellPos& cell, std::size_t index) { cells_.emplace(Key{cell.sheet, cell.column, cell.row}, index); }

    std::optional<std::size_t> at(const CellPos& cell) const {
        const auto it = cells_.find(Key{cell.sheet, cell.column, cell.row});
        if (it == cells_.end()) return std::nullopt;
        return it->second;
    }

    template <typename Visit>
    void inArea(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn, Visit visit) const {
        auto it = cells_.lower_bound(Key{sheet, firstColumn, firstRow});
        while (it != cells_.end()) {
            const auto [s, column, row] = it->first;
            if (s != sheet || column > lastColumn) return;
            if (row < firstRow) {
                it = cells_.lower_bound(Key{sheet, column, firstRow});
            } else if (row > lastRow) {
                it = cells_.lower_bound(Key{sheet, column + 1, firstRow});
            } else {
                visit(it->second);
                ++it;
            }
        }
    }

private:
    using Key = std::tuple<int, int, int>;
    std::map<Key, std::size_t> cells_;
};

// The plain cells with the formulas' new results laid over them.
class WithNewResults : public CellSource {
public:
    WithNewResults(const CellSource& plain, const FormulaIndex& index, const std::vector<Recalculated>& results)
        : plain_(plain), index_(index), results_(results) {}

    Value value(const CellPos& cell) const override {
        if (const std::optional<std::size_t> i = index_.at(cell)) return results_[*i].value.value_or(Value());
        return plain_.value(cell);
    }

    void forEachCell(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                     const std::function<void(const CellPos&, const Value&)>& visit) const override {
        plain_.forEachCell(sheet, firstRow, firstColumn, lastRow, lastColumn, [&](const CellPos& at, const Value& v) {
            if (!index_.at(at)) visit(at, v);
        });
        index_.inArea(sheet, firstRow, firstColumn, lastRow, lastColumn, [&](std::size_t i) {
            if (results_[i].value) visit(results_[i].cell, *results_[i].value);
        });
    }

private:
    const CellSource& plain_;
    const FormulaIndex& index_;
    const std::vector<Recalculated>& results_;
};

// The formulas each formula reads, through its references.
std::vector<std::size_t> dependencies(const Node& formula, const CellPos& cell, const Workbook& workbook,
                                      const FormulaIndex& index) {
    std::vector<const Node*> references;
    collectReferences(formula, references);
    std::vector<std::size_t> out;
    for (const Node* ref : references) {
        if (ref->kind != Node::Kind::Reference) continue;
        int firstSheet = cell.sheet;
        int lastSheet = cell.sheet;
        if (ref->xti >= 0) {
            if (static_cast<std::size_t>(ref->xti) >= workbook.xti.size()) continue;
            const Xti& entry = workbook.xti[static_cast<std::size_t>(ref->xti)];
            if (!entry.thisWorkbook) continue;
            firstSheet = std::min(entry.firstSheet, entry.lastSheet);
            lastSheet = std::max(entry.firstSheet, entry.lastSheet);
        }
        for (int sheet = firstSheet; sheet <= lastSheet; ++sheet) {
            index.inArea(sheet, std::min(ref->first.row, ref->last.row), std::min(ref->first.column, ref->last.column),
                         std::max(ref->first.row, ref->last.row), std::max(ref->first.column, ref->last.column),
                         [&](std::size_t i) { out.push_back(i); });
        }
    }
    return out;
}

}  // namespace

RecalculatedWorkbook recalculate(const std::vector<FormulaCell>& formulas, const Workbook& workbook,
                                 const CellSource& plainCells) {
    const std::size_t n = formulas.size();
    RecalculatedWorkbook out;
    out.cells.resize(n);
    std::vector<std::optional<Node>> parsed(n);
    FormulaIndex index;
    for (std::size_t i = 0; i < n; ++i) {
        const FormulaCell& f = formulas[i];
        out.cells[i].cell = f.cell;
        index.add(f.cell, i);
        try {
            parsed[i] = parse({f.rgce, f.rgcb, f.cell, f.shared});
            out.cells[i].text = render(*parsed[i], workbook);
        } catch (const ParseError& e) {
            out.cells[i].problem = Problem{Problem::Kind::Malformed, e.what(), std::nullopt, f.cell};
        }
    }

    std::vector<std::vector<std::size_t>> reads(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (parsed[i]) reads[i] = dependencies(*parsed[i], formulas[i].cell, workbook, index);
    }

    // Depth first, without recursion: a column of thousands of formulas each
    // reading the one above must not exhaust the stack.
    enum class State { New, Active, Done };
    std::vector<State> state(n, State::New);
    std::vector<std::size_t> stackPosition(n, 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // formula, next dependency to look at
    for (std::size_t root = 0; root < n; ++root) {
        if (state[root] != State::New) continue;
        stack.push_back({root, 0});
        state[root] = State::Active;
        stackPosition[root] = 0;
        while (!stack.empty()) {
            auto& [v, next] = stack.back();
            if (next < reads[v].size()) {
                const std::size_t w = reads[v][next++];
                if (state[w] == State::New) {
                    state[w] = State::Active;
                    stackPosition[w] = stack.size();
                    stack.push_back({w, 0});
                } else if (state[w] == State::Active) {
                    for (std::size_t k = stackPosition[w]; k < stack.size(); ++k) {
                        Recalculated& member = out.cells[stack[k].first];
                        if (!member.problem) {
                            member.problem = Problem{Problem::Kind::Cycle, {}, std::nullopt, formulas[w].cell};
                        }
                    }
                }
            } else {
                state[v] = State::Done;
                out.order.push_back(v);
                stack.pop_back();
            }
        }
    }

    const WithNewResults cells(plainCells, index, out.cells);
    for (const std::size_t i : out.order) {
        Recalculated& r = out.cells[i];
        if (r.problem) continue;
        for (const std::size_t w : reads[i]) {
            if (out.cells[w].problem) {
                r.problem = Problem{Problem::Kind::DependsOnFailed, {}, std::nullopt, formulas[w].cell};
                break;
            }
        }
        if (r.problem) continue;
        Evaluation e = evaluate(*parsed[i], formulas[i].cell, workbook, cells);
        if (Unsupported* u = std::get_if<Unsupported>(&e)) {
            r.problem = Problem{Problem::Kind::Unsupported, u->what, *u, formulas[i].cell};
        } else {
            r.value = std::get<Value>(e);
            r.changed = !(*r.value == formulas[i].cached);
            if (r.changed) out.changed.push_back(i);
        }
    }
    std::sort(out.changed.begin(), out.changed.end());
    return out;
}

}  // namespace xls::formula
