using FenraEngine;

// The callback of the game's UI events: the sender is the button that fired, or null for panel and screen events.
public delegate void ClickHandler(MonoBehaviour sender);
