using FenraEngine;

// An arrow lying on a floor cell: a walker entering the cell turns to face where it points.
public class SceneArrow : MonoBehaviour
{
    public int direction = BoardDirection.MinusZ;

    private void Start()
    {
        Face(direction);
    }

    public void Face(int newDirection)
    {
        direction = newDirection;
        transform.rotation = Quaternion.Euler(0, BoardDirection.Yaw(direction), 0);
    }
}
