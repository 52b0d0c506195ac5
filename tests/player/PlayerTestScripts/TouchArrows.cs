using FenraEngine;

// Touches place arrows: each touch that begins casts one ray from the main camera through its point, skipping the
// layer walkers and arrows are on, so it reaches the tile below them. On a floor tile it places an arrow pointing
// towards -Z, or turns the arrow already there to the right, and plays the touch sound. In a window the mouse is
// a touch too.
public class TouchArrows : MonoBehaviour
{
    public GameObject arrowPrefab;
    public AudioClip touchSound;
    public float rayLength = 1000;
    public int skippedLayer = 2;

    private void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i)
        {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchPhase.Began)
                Place(touch.position);
        }
    }

    private void Place(Vector2 point)
    {
        Camera view = Camera.main;
        SceneBoard board = SceneBoard.current;
        if (view == null || board == null || arrowPrefab == null)
            return;
        Ray ray = view.ScreenPointToRay(new Vector3(point.x, point.y, 0));
        RaycastHit hit;
        if (!Physics.Raycast(ray, out hit, rayLength, ~(1 << skippedLayer)))
            return;
        Vector3 tile = hit.collider.transform.position;
        int x = SceneBoard.CellX(tile);
        int z = SceneBoard.CellZ(tile);
        if (!board.IsFloor(x, z))
            return;

        SceneArrow arrow = board.GetArrow(x, z);
        if (arrow != null)
        {
            arrow.Face(BoardDirection.TurnRight(arrow.direction));
            Debug.Log("arrow at " + x + " " + z + " turned to " + arrow.direction);
        }
        else
        {
            GameObject placed = (GameObject)Instantiate(arrowPrefab, new Vector3(x, 0, z), Quaternion.identity);
            placed.active = true;
            arrow = placed.GetComponent<SceneArrow>();
            arrow.Face(BoardDirection.MinusZ);
            board.SetArrow(x, z, arrow);
            Debug.Log("arrow placed at " + x + " " + z + " pointing " + arrow.direction);
        }
        if (touchSound != null && audio != null)
            audio.PlayOneShot(touchSound);
    }
}
