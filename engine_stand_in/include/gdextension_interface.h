/*
 * Declares the plain C types that cross the boundary between engine and extension. The engine
 * calls the extension's entry function with a lookup function and an initialization record to fill
 * in; the extension looks up engine functions by name and casts them to the signatures below, and
 * the engine later calls back through the record, level by level. Both sides must agree on layouts
 * and enum values, so order matters throughout.
 */
#pragma once

// The GDExtension C interface: the types an extension's entry function and godot-cpp's binding
// exchange with the engine. Only the part the libraries and the stand-in use is declared.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t GDExtensionBool;
typedef int64_t GDExtensionInt;

// These handles are all untyped pointers, so the compiler does not notice when an instance pointer
// is passed where an object pointer belongs.
typedef void *GDExtensionObjectPtr;
typedef const void *GDExtensionConstObjectPtr;
typedef void *GDExtensionClassInstancePtr;
typedef void *GDExtensionClassLibraryPtr;
typedef const void *GDExtensionConstStringNamePtr;

// Values follow from position, CORE being 0 and EDITOR 3; a level inserted in between would shift
// the later ones.
typedef enum {
	GDEXTENSION_INITIALIZATION_CORE,
	GDEXTENSION_INITIALIZATION_SERVERS,
	GDEXTENSION_INITIALIZATION_SCENE,
	GDEXTENSION_INITIALIZATION_EDITOR,
	// Equals 4, the number of levels, and is not a level itself.
	GDEXTENSION_MAX_INITIALIZATION_LEVEL,
} GDExtensionInitializationLevel;

typedef struct {
	GDExtensionInitializationLevel minimum_initialization_level;
	// Handed back unchanged as the first argument of both callbacks.
	void *userdata;
	void (*initialize)(void *userdata, GDExtensionInitializationLevel p_level);
	void (*deinitialize)(void *userdata, GDExtensionInitializationLevel p_level);
} GDExtensionInitialization;

// A placeholder signature: the result of a lookup must be cast to the function's real type before
// it is called, since calling through the wrong type is undefined.
typedef void (*GDExtensionInterfaceFunctionPtr)(void);
typedef GDExtensionInterfaceFunctionPtr (*GDExtensionInterfaceGetProcAddress)(const char *p_function_name);

// The signature of an extension's entry function.
typedef GDExtensionBool (*GDExtensionInitializationFunction)(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization);

typedef struct {
	uint32_t major;
	uint32_t minor;
	uint32_t patch;
	const char *string;
} GDExtensionGodotVersion;

// Not an extension of the struct above: on a 64-bit build, offset 16 holds string there but status
// here. Each struct must go with its own getter.
typedef struct {
	uint32_t major;
	uint32_t minor;
	uint32_t patch;
	// One byte per part, so 4.3.1 gives 0x040301 and versions compare as plain numbers.
	uint32_t hex; // 0xMMmmpp
	const char *status;
	const char *build;
	const char *hash;
	uint64_t timestamp;
	const char *string;
} GDExtensionGodotVersion2;

typedef void (*GDExtensionInterfaceGetGodotVersion)(GDExtensionGodotVersion *r_godot_version);
typedef void (*GDExtensionInterfaceGetGodotVersion2)(GDExtensionGodotVersion2 *r_godot_version);

// Blocks obtained here are released through the matching free function, not through C's free.
typedef void *(*GDExtensionInterfaceMemAlloc)(size_t p_bytes);
typedef void *(*GDExtensionInterfaceMemRealloc)(void *p_ptr, size_t p_bytes);
typedef void (*GDExtensionInterfaceMemFree)(void *p_ptr);

typedef void (*GDExtensionInterfacePrintError)(const char *p_description, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool p_editor_notify);
// The message comes second and moves function and file along by one; as all four are strings, a
// mix-up still compiles.
typedef void (*GDExtensionInterfacePrintErrorWithMessage)(const char *p_description, const char *p_message, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool p_editor_notify);
typedef void (*GDExtensionInterfacePrintWarning)(const char *p_description, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool p_editor_notify);
typedef void (*GDExtensionInterfacePrintWarningWithMessage)(const char *p_description, const char *p_message, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool p_editor_notify);

// Class instances: the engine creates them through the class's create callback and frees them
// through its free callback.
typedef GDExtensionObjectPtr (*GDExtensionClassCreateInstance2)(void *p_class_userdata, GDExtensionBool p_notify_postinitialize);
typedef void (*GDExtensionClassFreeInstance)(void *p_class_userdata, GDExtensionClassInstancePtr p_instance);

// Separate bits, joined with OR: a normal const method is 1 | 4 = 5.
typedef enum {
	GDEXTENSION_METHOD_FLAG_NORMAL = 1,
	GDEXTENSION_METHOD_FLAG_EDITOR = 2,
	GDEXTENSION_METHOD_FLAG_CONST = 4,
	GDEXTENSION_METHOD_FLAG_VIRTUAL = 8,
	GDEXTENSION_METHOD_FLAG_VARARG = 16,
	GDEXTENSION_METHOD_FLAG_STATIC = 32,
	GDEXTENSION_METHOD_FLAGS_DEFAULT = GDEXTENSION_METHOD_FLAG_NORMAL,
} GDExtensionClassMethodFlags;

// A Variant carries integers as 64 bits and reals as doubles; these values tell the narrower type
// a method declares. They are numbered by position, from 0 for NONE to 13 for OBJECT_IS_REQUIRED.
typedef enum {
	GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT8,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT16,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT8,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT16,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT32,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT64,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR16,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR32,
	GDEXTENSION_METHOD_ARGUMENT_METADATA_OBJECT_IS_REQUIRED,
} GDExtensionClassMethodArgumentMetadata;

typedef enum {
	// Being 0, this is also what a zeroed GDExtensionCallError reports.
	GDEXTENSION_CALL_OK,
	GDEXTENSION_CALL_ERROR_INVALID_METHOD,
	GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, // expected is the variant type expected
	GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, // expected is the number of arguments
	GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, // expected is the number of arguments
	GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL,
	GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST,
} GDExtensionCallErrorType;

// What expected means depends on error: a method taking two arguments but called with three
// reports TOO_MANY_ARGUMENTS and 2.
typedef struct {
	GDExtensionCallErrorType error;
	int32_t argument;
	int32_t expected;
} GDExtensionCallError;

#ifdef __cplusplus
}
#endif
