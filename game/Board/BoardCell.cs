using FenraEngine;

// One cell of a puzzle board: where it sits in the board's grid. Cells are placed in the scenes; the board finds
// its cells by these coordinates.
public class BoardCell : MonoBehaviour
{
    public int column;
    public int row;

    /// True for the four cells that share an edge with this one.
    public bool IsNeighbourOf(BoardCell other)
    {
        int columns = System.Math.Abs(column - other.column);
        int rows = System.Math.Abs(row - other.row);
        return columns + rows == 1;
    }
}
