// Every formula of the .xls files given, computed again by Apache POI's
// evaluator, against the result the file holds: an independent reader that
// takes no cached value on trust. Prints one line per file; exits 1 when a
// cached result differs from POI's or a file holds no formula at all.
import java.io.FileInputStream;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.CellValue;
import org.apache.poi.ss.usermodel.FormulaEvaluator;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiRecalc {
    public static void main(String[] args) throws Exception {
        boolean ok = true;
        for (String path : args) {
            int formulas = 0;
            int differ = 0;
            try (FileInputStream in = new FileInputStream(path); HSSFWorkbook book = new HSSFWorkbook(in)) {
                FormulaEvaluator evaluator = book.getCreationHelper().createFormulaEvaluator();
                for (Sheet sheet : book) {
                    for (Row row : sheet) {
                        for (Cell cell : row) {
                            if (cell.getCellType() != CellType.FORMULA) continue;
                            ++formulas;
                            CellValue computed = evaluator.evaluate(cell);
                            String cached = cachedText(cell);
                            String expected = computedText(computed);
                            if (!same(cached, expected)) {
                                ++differ;
                                if (differ <= 10)
                                    System.out.println(path + ": " + sheet.getSheetName() + "!" + cell.getAddress()
                                            + " =" + cell.getCellFormula() + " holds " + cached + ", POI computes " + expected);
                            }
                        }
                    }
                }
            }
            System.out.println(path + ": " + formulas + " formulas, " + differ + " cached results differ from POI's");
            ok &= formulas > 0 && differ == 0;
        }
        System.exit(ok ? 0 : 1);
    }

    static String cachedText(Cell cell) {
        switch (cell.getCachedFormulaResultType()) {
            case NUMERIC: return Double.toString(cell.getNumericCellValue());
            case STRING: return "\"" + cell.getStringCellValue() + "\"";
            case BOOLEAN: return Boolean.toString(cell.getBooleanCellValue());
            case ERROR: return "error " + cell.getErrorCellValue();
            default: return "nothing";
        }
    }

    static String computedText(CellValue v) {
        if (v == null) return "nothing";
        switch (v.getCellType()) {
            case NUMERIC: return Double.toString(v.getNumberValue());
            case STRING: return "\"" + v.getStringValue() + "\"";
            case BOOLEAN: return Boolean.toString(v.getBooleanValue());
            case ERROR: return "error " + v.getErrorValue();
            default: return "nothing";
        }
    }

    // Numbers to the last few units of their fifteenth digit, as a sum of
    // cents may round either way in its last bit.
    static boolean same(String a, String b) {
        if (a.equals(b)) return true;
        try {
            double x = Double.parseDouble(a), y = Double.parseDouble(b);
            return Math.abs(x - y) <= 1e-9 * Math.max(1.0, Math.max(Math.abs(x), Math.abs(y)));
        } catch (NumberFormatException e) {
            return false;
        }
    }
}
