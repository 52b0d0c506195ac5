#pragma once
// The class list: registers every engine class with the registry. Start-up calls it once, before
// Object::InitializeAllClasses; nothing else registers classes.

void RegisterAllClasses();
