#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for OpenError {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.cause.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for OpenError {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { path, cause } = self;
        match (path,) {
            (__field_path,) => ::core::write!(__formatter, "cannot open {__field_path:?}")
        }
    }
}

