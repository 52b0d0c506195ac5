using System.Collections.Generic;
using FenraEngine;

// A map from cell keys (x, 0, z) to values that enumerates in insertion order, a removed entry's slot going to the
// next key added, so that walking a board's map visits the same cells in the same order on every run. Keys compare
// exactly: a cell key holds whole numbers only.
public sealed class BoardMap<T>
{
    private sealed class ExactKey : IEqualityComparer<Vector3>
    {
        public bool Equals(Vector3 a, Vector3 b)
        {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        }

        public int GetHashCode(Vector3 key)
        {
            return key.x.GetHashCode() * 397 ^ key.z.GetHashCode() ^ key.y.GetHashCode() << 7;
        }
    }

    private static readonly ExactKey kExact = new ExactKey();

    private readonly Dictionary<Vector3, int> slotOf = new Dictionary<Vector3, int>(kExact);
    private readonly List<Vector3> keys = new List<Vector3>();
    private readonly List<T> values = new List<T>();
    private readonly List<bool> used = new List<bool>();
    private readonly Stack<int> freeSlots = new Stack<int>();

    public int Count
    {
        get { return slotOf.Count; }
    }

    public bool ContainsKey(Vector3 key)
    {
        return slotOf.ContainsKey(key);
    }

    public bool TryGetValue(Vector3 key, out T value)
    {
        int slot;
        if (slotOf.TryGetValue(key, out slot))
        {
            value = values[slot];
            return true;
        }
        value = default(T);
        return false;
    }

    /// The value under the key, or the type's default when there is none.
    public T Get(Vector3 key)
    {
        T value;
        TryGetValue(key, out value);
        return value;
    }

    /// Adds the key or replaces its value; a key already present keeps its place in the order.
    public void Set(Vector3 key, T value)
    {
        int slot;
        if (slotOf.TryGetValue(key, out slot))
        {
            values[slot] = value;
            return;
        }
        if (freeSlots.Count > 0)
        {
            slot = freeSlots.Pop();
            keys[slot] = key;
            values[slot] = value;
            used[slot] = true;
        }
        else
        {
            slot = keys.Count;
            keys.Add(key);
            values.Add(value);
            used.Add(true);
        }
        slotOf.Add(key, slot);
    }

    public bool Remove(Vector3 key)
    {
        int slot;
        if (!slotOf.TryGetValue(key, out slot))
            return false;
        slotOf.Remove(key);
        keys[slot] = Vector3.zero;
        values[slot] = default(T);
        used[slot] = false;
        freeSlots.Push(slot);
        return true;
    }

    /// The keys in enumeration order.
    public List<Vector3> Keys()
    {
        List<Vector3> list = new List<Vector3>(slotOf.Count);
        for (int slot = 0; slot < keys.Count; slot++)
        {
            if (used[slot])
                list.Add(keys[slot]);
        }
        return list;
    }

    /// The values in enumeration order.
    public List<T> Values()
    {
        List<T> list = new List<T>(slotOf.Count);
        for (int slot = 0; slot < values.Count; slot++)
        {
            if (used[slot])
                list.Add(values[slot]);
        }
        return list;
    }

    /// The number of slots, used or not: a walk over slots 0 to SlotCount - 1 with TryGetSlot visits the entries in
    /// enumeration order without making a list.
    public int SlotCount
    {
        get { return keys.Count; }
    }

    /// The entry in the slot; false for a free one.
    public bool TryGetSlot(int slot, out Vector3 key, out T value)
    {
        if (slot < 0 || slot >= keys.Count || !used[slot])
        {
            key = Vector3.zero;
            value = default(T);
            return false;
        }
        key = keys[slot];
        value = values[slot];
        return true;
    }

    // [SECTION] Counted marks

    /// Adds one mark on the key.
    public static void Mark(BoardMap<int> map, Vector3 key)
    {
        map.Set(key, map.Get(key) + 1);
    }

    /// Takes one mark off the key; the last one removes it. A key without marks is left alone.
    public static void Unmark(BoardMap<int> map, Vector3 key)
    {
        int marks;
        if (!map.TryGetValue(key, out marks))
            return;
        if (marks > 1)
            map.Set(key, marks - 1);
        else
            map.Remove(key);
    }
}
