// The game's tests reach the few hooks that reset a service's state between them.
[assembly: System.Runtime.CompilerServices.InternalsVisibleTo("GameTests")]
