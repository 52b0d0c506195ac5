using FenraEngine;

// The registry of one level's board: the unit standing on each cell, the floor cells with their tiles, and for each
// of the four directions the cells whose exit that way crosses a wall or leads into a closed cell. Pieces fill it as
// they start and find each other through it by cell, never by searching the scene. Created on first use in a level
// on an object of its own, which goes with the scene, so the next level starts with an empty board.
//
// Walls and closures are counted: every fence on an edge and every piece closing a cell adds a mark, and the exit is
// blocked while any mark is left, so breaking one of two fences on an edge keeps the edge walled.
public class Board : MonoBehaviour
{
    public BoardMap<IUnit> units = new BoardMap<IUnit>();
    /// Membership only: a cell is floor or not.
    public BoardMap<bool> floor = new BoardMap<bool>();
    /// The floor tile of each cell.
    public BoardMap<Component> occupants = new BoardMap<Component>();
    /// walls[d] holds a cell when leaving it in direction d crosses a wall, with the number of walls there.
    public BoardMap<int>[] walls = NewDirectionMaps();
    /// closed[d] holds a cell when leaving it in direction d enters a closed cell, with the number of closures.
    public BoardMap<int>[] closed = NewDirectionMaps();

    private static Board current;

    public static Board Instance
    {
        get
        {
            if (current == null)
                current = new GameObject(GameConstants.BoardObjectName).AddComponent<Board>();
            return current;
        }
    }

    /// The key of cell (x, z) in every map of the board.
    public static Vector3 Key(int x, int z)
    {
        return new Vector3(x, 0.0f, z);
    }

    /// The cell key of a position: x and z rounded, halves to the even neighbour.
    public static Vector3 KeyOf(Vector3 position)
    {
        return Key(Mathf.RoundToInt(position.x), Mathf.RoundToInt(position.z));
    }

    private static BoardMap<int>[] NewDirectionMaps()
    {
        BoardMap<int>[] maps = new BoardMap<int>[4];
        for (int d = 0; d < 4; d++)
            maps[d] = new BoardMap<int>();
        return maps;
    }

    private void Awake()
    {
        useGUILayout = false;
    }

    public IUnit GetUnit(int x, int z)
    {
        return units.Get(Key(x, z));
    }

    /// The first unit registered on a cell keeps it; a later one is dropped.
    public void RegisterUnit(int x, int z, IUnit unit)
    {
        Vector3 key = Key(x, z);
        if (!units.ContainsKey(key))
            units.Set(key, unit);
    }

    /// Whatever unit stands on the cell leaves it.
    public void UnregisterUnit(int x, int z)
    {
        units.Remove(Key(x, z));
    }
}
