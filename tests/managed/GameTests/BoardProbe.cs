using System.Collections.Generic;
using FenraEngine;

namespace GameTests
{
    // Placed in a level by the player's end-to-end run: prints a "probe:" line whenever a released walker reaches
    // another cell, numbering the walkers in the order they were released, and one when it falls.
    public class BoardProbe : MonoBehaviour
    {
        private readonly Dictionary<int, int> numbers = new Dictionary<int, int>();
        private readonly Dictionary<int, string> cells = new Dictionary<int, string>();
        private readonly HashSet<int> fallen = new HashSet<int>();

        private void FixedUpdate()
        {
            foreach (Walker walker in WalkerRegistry.walkers)
            {
                if (walker == null || !walker.released)
                    continue;
                int id = walker.GetInstanceID();
                int number;
                if (!numbers.TryGetValue(id, out number))
                {
                    number = numbers.Count + 1;
                    numbers.Add(id, number);
                }
                if (fallen.Contains(id))
                    continue;
                string cell = walker.CellX() + "," + walker.CellZ();
                string last;
                if (!cells.TryGetValue(id, out last) || last != cell)
                {
                    cells[id] = cell;
                    Debug.Log("probe: walker " + number + " at " + cell);
                }
                if (walker.fallen)
                {
                    fallen.Add(id);
                    Debug.Log("probe: walker " + number + " fell at " + cell);
                }
            }
        }
    }
}
